#include "scan.h"

#include <cstring>

#if (defined(__SSE2__) || defined(_M_X64)) && !defined(KEZ_PORTABLE_SCAN)
#define KEZ_SSE2 1
#include <immintrin.h>
// The AVX2 search is picked at run time. mingw-w64's GCC spills 32-byte
// vectors to a stack it aligns only to 16, so Windows keeps to SSE2.
#if (defined(__GNUC__) || defined(__clang__)) && !defined(_WIN32)
#define KEZ_AVX2 1
#endif
#endif

namespace {

// Whether the line that s holds, now ended by its line feed, is one of a
// file's lines: a file's first line, or a continuation line after one.
inline bool endsinfile(const scan_struct* s) {
  const int kind = linekind(s->head, s->len, s->bar);
  return kind == filekind || (kind == contkind && s->infile);
}

// The line in progress takes one more byte, other than a line feed. Its
// bars count only where its first byte is a space: no other line can be a
// continuation line, and a long one is not searched for them.
inline void takebyte(scan_struct* s, unsigned char ch) {
  if (s->len < uint32_t(headmax)) s->head[s->len] = ch;
  if (s->len != UINT32_MAX) s->len++;
  if (ch == barbyte && s->head[0] == ' ') s->bar = true;
}

// And n bytes at once, of which only the first few go to its head.
inline void takebytes(scan_struct* s, const unsigned char* p, size_t n) {
  size_t k = 0;
  for (; k < n && s->len < uint32_t(headmax); k++) takebyte(s, p[k]);
  const size_t rest = n - k;
  s->len = UINT32_MAX - s->len < rest ? UINT32_MAX : s->len + uint32_t(rest);
  if (!s->bar && s->len > 0 && s->head[0] == ' ' && memchr(p + k, barbyte, rest) != nullptr) s->bar = true;
}

inline void newline(scan_struct* s) {
  s->infile = endsinfile(s);
  s->linebefore = s->len;
  s->posi = linestart;
  s->len = 0;
  s->bar = false;
}

// The pending bar decided by ch, the first byte after its line's leading
// spaces: written into buf where it arose in this block, else told due.
inline void decidepending(unsigned char* buf, scan_struct* s, unsigned char ch) {
  s->pending = false;
  if (ch == barbyte) return;
  s->bar = true;
  if (s->pendingat == earlier)
    s->due = true;
  else
    buf[s->pendingat] = barbyte;
}

}  // namespace

void fixplain(unsigned char* buf, size_t n, scan_struct* s, void (*stray)(size_t at, void* ctx), void* ctx) {
  s->due = false;
  if (s->pending) s->pendingat = earlier;
  for (size_t i = 0; i < n; i++) {
    const unsigned char ch = buf[i];
    if (ch == lfbyte) {
      if (s->pending) decidepending(buf, s, ch);
      newline(s);
      continue;
    }
    takebyte(s, ch);
    if (s->posi < 0) continue;
    if (ch == ' ') {
      if (s->posi < barcol && ++s->posi == barcol && s->infile) {
        s->pending = true;
        s->pendingat = uint32_t(i);
      }
      continue;
    }
    // The first byte after the line's leading spaces.
    if (s->pending)
      decidepending(buf, s, ch);
    else if (ch == barbyte && s->posi > 0 && !s->infile && stray != nullptr)
      stray(i, ctx);
    s->posi = linedone;
  }
}

void fixhole(scan_struct* s, int64_t n) {
  int64_t k = 0;
  for (; k < n && s->len < uint32_t(headmax); k++) takebyte(s, 0);
  const uint64_t rest = uint64_t(n - k);
  s->len = UINT32_MAX - s->len < rest ? UINT32_MAX : s->len + uint32_t(rest);
  if (n > 0) s->posi = linedone;
}

namespace {

constexpr size_t nolf = SIZE_MAX;

// The bars of the lines that start in a block, found by one pass over it.
// A line feed is a candidate only where the byte after it and the byte 32
// on are spaces too (a repaired line has its bar there), and a candidate
// by one compare of 32 bytes, then by the line before it: whether it is
// one of a file's lines is read back from the bytes before the candidate,
// a line at a time, as far as it takes: to a file's first line or a text
// line, or to a line feed already decided (known), or into the block
// before (entry). Lines are decided in order, so the walk back from one
// candidate ends at the last one at the latest, and a byte is walked once.
// Each bar goes into the block as it is found, so the line after it sees
// it.
struct found_struct {
  unsigned char* buf;
  size_t n;
  uint32_t* bars;
  uint16_t* lines;  // where given, the length of each bar's line before
  size_t nb;
  scan_struct* entry;        // the state at the block's start
  size_t knownlf;            // the last line feed decided, or nolf
  bool knowninfile;          // whether the line it ends is one of a file's lines
  size_t knownline;          // and that line's length
  bool pending;              // the block's last line waits for a block to come
  size_t pendingat;
};

inline uint16_t linelength(size_t n) { return n < UINT16_MAX ? uint16_t(n) : UINT16_MAX; }

inline void addbar(found_struct* f, size_t at, size_t line) {
  f->buf[at] = barbyte;
  if (f->lines != nullptr) f->lines[f->nb] = linelength(line);
  f->bars[f->nb++] = uint32_t(at);
}

// The last line feed in buf[lo, end), or nolf.
inline size_t lastlf(const unsigned char* buf, size_t lo, size_t end) {
  const unsigned char* q = lastlinefeed(buf + lo, end - lo);
  return q != nullptr ? size_t(q - buf) : nolf;
}

// The line the block starts in, up to the line feed at end: its first
// bytes may be the block before's.
bool firstlineinfile(const found_struct* f, size_t end) {
  scan_struct s = *f->entry;
  takebytes(&s, f->buf, end);
  return endsinfile(&s);
}

// Whether the line that the line feed at lf ends is one of a file's lines;
// its length to *line.
bool infileat(found_struct* f, size_t lf, size_t* line) {
  size_t end = lf;
  bool r;
  *line = 0;
  for (;;) {
    if (end == f->knownlf) {
      if (end == lf) *line = f->knownline;
      r = f->knowninfile;
      break;
    }
    const size_t lo = f->knownlf == nolf ? 0 : f->knownlf + 1;
    const size_t q = lastlf(f->buf, lo, end);
    if (q == nolf && f->knownlf == nolf) {
      if (end == lf) *line = SIZE_MAX - end < f->entry->len ? SIZE_MAX : f->entry->len + end;
      r = firstlineinfile(f, end);
      break;
    }
    const size_t start = q == nolf ? lo : q + 1;
    const unsigned char* text = f->buf + start;
    const size_t raw = end - start;
    if (end == lf) *line = raw;
    if (filefirstline(text, textlen(text, raw))) {
      r = true;
      break;
    }
    if (raw == 0 || text[0] != ' ' || memchr(text, barbyte, raw) == nullptr) {
      r = false;
      break;
    }
    end = start - 1;  // a continuation line: it is one of a file's lines if the line before it is
  }
  f->knownlf = lf;
  f->knowninfile = r;
  f->knownline = *line;
  return r;
}

// The candidate after the line feed at lf, whose line has at least 32 bytes
// in the block. Returns where the search for line feeds goes on: past the
// line's leading spaces where it begins with 32.
inline size_t decide(found_struct* f, size_t lf) {
  unsigned char* buf = f->buf;
  if (!barcolspaces(buf + lf + 1)) return lf + 1;
  size_t line;
  if (!infileat(f, lf, &line)) return lf + 1;
  // Most often text follows the 32 spaces at once: no search for more.
  size_t k = lf + 1 + barcol;
  if (k < f->n && buf[k] == ' ') k += leadingspaces(buf + k, f->n - k);
  if (k == f->n) {
    f->pending = true;
    f->pendingat = lf + barcol;
    return k;
  }
  if (buf[k] != barbyte) addbar(f, lf + barcol, line);
  return k;
}

// kez.exe has a search of its own, findskip, below.
#ifndef KEZ_DOS
// The test of the vector passes: a line feed, a space after it, and a
// space 32 bytes on, which most lines of text fail at once.
inline bool maystart(const unsigned char* buf, size_t lf) { return buf[lf + 1] == ' ' && buf[lf + barcol] == ' '; }

void findmemchr(unsigned char* buf, size_t i, size_t n, found_struct* f) {
  for (;;) {
    auto* lf = static_cast<const unsigned char*>(memchr(buf + i, lfbyte, n - i));
    if (lf == nullptr) return;
    i = size_t(lf - buf);
    if (i + barcol >= n) return;
    if (maystart(buf, i)) decide(f, i);
    i++;
  }
}
#endif

// The vector passes make maystart's three compares for 32 line feeds at
// once; the last bytes of a block, where those loads would run past it, go
// to memchr.
#ifdef KEZ_SSE2
void findsse2(unsigned char* buf, size_t i, size_t n, found_struct* f) {
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i sp = _mm_set1_epi8(' ');
  auto at = [&](size_t k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + k)); };
  for (; i + 2 * barcol <= n; i += 32) {
    __m128i a = _mm_and_si128(_mm_cmpeq_epi8(at(i), lf), _mm_cmpeq_epi8(at(i + 1), sp));
    __m128i b = _mm_and_si128(_mm_cmpeq_epi8(at(i + 16), lf), _mm_cmpeq_epi8(at(i + 17), sp));
    a = _mm_and_si128(a, _mm_cmpeq_epi8(at(i + barcol), sp));
    b = _mm_and_si128(b, _mm_cmpeq_epi8(at(i + barcol + 16), sp));
    if (_mm_movemask_epi8(_mm_or_si128(a, b)) == 0) continue;  // one test: most rounds have no candidate
    for (unsigned m = unsigned(_mm_movemask_epi8(a)) | unsigned(_mm_movemask_epi8(b)) << 16; m != 0; m &= m - 1)
      decide(f, i + size_t(__builtin_ctz(m)));
  }
  findmemchr(buf, i, n, f);
}
#endif

#ifdef KEZ_AVX2
__attribute__((target("avx2"))) inline __m256i load32(const unsigned char* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Of the 32 bytes at i, the line feeds whose lines may start with 32
// spaces, given their compare with a line feed and the 32 bytes after them.
__attribute__((target("avx2"))) inline __m256i starts32(const unsigned char* buf, size_t i, __m256i lfs,
                                                        __m256i after) {
  const __m256i sp = _mm256_set1_epi8(' ');
  __m256i m = _mm256_and_si256(lfs, _mm256_cmpeq_epi8(after, sp));
  return _mm256_and_si256(m, _mm256_cmpeq_epi8(load32(buf + i + 1), sp));
}

__attribute__((target("avx2"))) inline void decide32(size_t i, __m256i starts, found_struct* f) {
  for (unsigned bits = unsigned(_mm256_movemask_epi8(starts)); bits != 0; bits &= bits - 1)
    decide(f, i + size_t(__builtin_ctz(bits)));
}

// 128 bytes a round, and one test for all of them: most rounds of a listing
// have no line that may need a bar.
__attribute__((target("avx2"))) void findavx2(unsigned char* buf, size_t i, size_t n, found_struct* f) {
  const __m256i lf = _mm256_set1_epi8('\n');
  constexpr size_t round = 4 * 32;
  for (; i + round + barcol <= n; i += round) {
    const __m256i v0 = load32(buf + i), v1 = load32(buf + i + 32), v2 = load32(buf + i + 64),
                  v3 = load32(buf + i + 96), v4 = load32(buf + i + 128);
    const __m256i m0 = starts32(buf, i, _mm256_cmpeq_epi8(v0, lf), v1);
    const __m256i m1 = starts32(buf, i + 32, _mm256_cmpeq_epi8(v1, lf), v2);
    const __m256i m2 = starts32(buf, i + 64, _mm256_cmpeq_epi8(v2, lf), v3);
    const __m256i m3 = starts32(buf, i + 96, _mm256_cmpeq_epi8(v3, lf), v4);
    const __m256i any = _mm256_or_si256(_mm256_or_si256(m0, m1), _mm256_or_si256(m2, m3));
    if (_mm256_testz_si256(any, any)) continue;
    decide32(i, m0, f);
    decide32(i + 32, m1, f);
    decide32(i + 64, m2, f);
    decide32(i + 96, m3, f);
  }
  for (; i + 2 * barcol <= n; i += 32)
    decide32(i, starts32(buf, i, _mm256_cmpeq_epi8(load32(buf + i), lf), load32(buf + i + 32)), f);
  findmemchr(buf, i, n, f);
}
#endif

// The search that reads one byte in 32. A line that may need a bar begins
// with 32 spaces after its line feed, and the probes below stand at most 32
// bytes apart, so one of them falls among those spaces. Where a probe is a
// space, the last byte before it that is none, within the 32 before, is the
// only line feed whose line can hold it among its first 32. On a 386 that
// makes the search of a listing a few instructions for each 32 bytes, where
// a search for every line feed costs a pass of REPNE SCASB a byte. It is
// kez.exe's search; elsewhere the vector searches are faster, and the tests
// hold this one to them.
//
// The last byte of buf[lo, p) that is no space, or nolf.
inline size_t lastnonspace(const unsigned char* buf, size_t lo, size_t p) {
#ifdef KEZ_DOS
  size_t n = p - lo;
  if (n == 0) return nolf;
  const unsigned char* q = buf + p - 1;
  bool differ;
  asm volatile("std\n\trepe scasb\n\tcld" : "+D"(q), "+c"(n), "=@ccnz"(differ) : "a"(uint8_t(' ')) : "memory");
  return differ ? size_t(q + 1 - buf) : nolf;
#else
  while (p > lo)
    if (buf[--p] != ' ') return p;
  return nolf;
#endif
}

// The first of the probes p, p + barcol, ... before n that is a space, or
// one at n or past it: the loop that takes most of a look's time, four
// instructions a probe on a 386.
inline size_t nextspace(const unsigned char* buf, size_t p, size_t n) {
#ifdef KEZ_DOS
  const unsigned char* q = buf + p;
  const unsigned char* const end = buf + n;
  asm("cmpl %1, %0\n\t"
      "jae 2f\n"
      "1:\n\t"
      "cmpb $0x20, (%0)\n\t"
      "je 2f\n\t"
      "addl %2, %0\n\t"
      "cmpl %1, %0\n\t"
      "jb 1b\n"
      "2:"
      : "+r"(q)
      : "r"(end), "i"(barcol)
      : "cc", "memory");
  return size_t(q - buf);
#else
  while (p < n && buf[p] != ' ') p += barcol;
  return p;
#endif
}

void findskip(unsigned char* buf, size_t i, size_t n, found_struct* f) {
  // The probe p looks for a line feed in [p - barcol, p); no line feed of a
  // line that may need a bar stands before that which is not decided yet.
  for (size_t p = i + barcol; p < n;) {
    p = nextspace(buf, p, n);
    if (p >= n) return;
    const size_t lf = lastnonspace(buf, p - barcol, p);
    if (lf == nolf) {
      // 32 spaces and more, a line's padding or a blank part: no line
      // begins among them, and the next may begin at the first byte after.
      p += leadingspaces(buf + p, n - p) + barcol;
      continue;
    }
    if (buf[lf] != lfbyte) {
      p += barcol;
      continue;
    }
    if (lf + barcol >= n) return;  // its line runs past the block's end
    const size_t resume = decide(f, lf);
    p = (resume > p ? resume : p) + barcol;
  }
}

void findlines(unsigned char* buf, size_t i, size_t n, found_struct* f) {
#ifdef KEZ_DOS
  findskip(buf, i, n, f);
#else
  switch (searchkind) {
#ifdef KEZ_AVX2
    case searchavx2: findavx2(buf, i, n, f); break;
#endif
#ifdef KEZ_SSE2
    case searchsse2: findsse2(buf, i, n, f); break;
#endif
    case searchskip: findskip(buf, i, n, f); break;
    default: findmemchr(buf, i, n, f); break;
  }
#endif
}

// The line continued from the block before, while it holds only spaces
// (*posi of them so far): until it is decided, by its first byte after the
// leading spaces or by a line feed that ends it, or until the block ends.
// A bar that a block before left pending is told due here. Returns where
// the search for line feeds goes on from (that byte or line feed), n where
// the block ends first.
size_t continueline(found_struct* f, scan_struct* s, int* posi) {
  unsigned char* buf = f->buf;
  scan_struct* e = f->entry;
  const size_t k = leadingspaces(buf, f->n);  // its leading spaces in this block
  bool waiting = e->pending;                  // for the first byte after them
  size_t at = earlier;                        // where its bar goes in this block; earlier: in a block before
  if (*posi < barcol) {
    const size_t need = size_t(barcol - *posi);  // spaces to its 32nd
    if (k >= need && e->infile) waiting = true, at = need - 1;
    *posi += int(k < need ? k : need);
  }
  if (k == f->n) {  // the block ends among them
    if (waiting) f->pending = true, f->pendingat = at;
    return k;
  }
  if (waiting && buf[k] != barbyte) {
    if (at == earlier)
      s->due = s->bar = e->bar = true;  // its bar is in a block before: the line holds one all the same
    else
      addbar(f, at, e->linebefore);
  }
  if (buf[k] != lfbyte) *posi = linedone;
  return k;
}

}  // namespace

int searchbest() {
#ifdef KEZ_AVX2
  if (__builtin_cpu_supports("avx2")) return searchavx2;
#endif
#ifdef KEZ_SSE2
  return searchsse2;
#else
  return searchplain;
#endif
}

// A plain static, set once at start-up: a function-local one would be
// guarded, and the guard pulls in more of the C++ runtime than kez needs.
int searchkind = searchbest();

// The line continued from the block before is decided first; every line
// that starts within the block goes to one pass of findlines. Then the line
// the block ends in: whether the line before it is one of a file's lines,
// its first bytes, its length and its leading spaces.
void fixblock(unsigned char* buf, size_t n, scan_struct* s, uint32_t* bars, size_t* nbars, uint16_t* lines) {
  scan_struct entry = *s;
  found_struct f = {buf, n, bars, lines, 0, &entry, nolf, false, 0, false, 0};
  s->due = false;
  int posi = entry.posi;
  size_t i = posi >= 0 ? continueline(&f, s, &posi) : 0;
  if (i < n) findlines(buf, i, n, &f);
  const size_t last = lastlf(buf, 0, n);
  if (last == nolf) {
    // The block is all of one line, the one carried in.
    takebytes(s, buf, n);
    s->posi = posi;
  } else {
    size_t line;
    s->infile = infileat(&f, last, &line);
    s->linebefore = line < UINT32_MAX ? uint32_t(line) : UINT32_MAX;
    const size_t k = last + 1;
    s->len = 0;
    s->bar = false;
    takebytes(s, buf + k, n - k);
    const size_t lead = leadingspaces(buf + k, n - k);
    s->posi = k + lead < n ? linedone : lead < size_t(barcol) ? int(lead) : barcol;
  }
  s->pending = f.pending;
  s->pendingat = f.pendingat == earlier ? earlier : uint32_t(f.pendingat);
  *nbars = f.nb;
}

namespace {

constexpr size_t showtextmax = showcols;  // bytes of a line taken: more than is ever shown beside its number

// The line feeds in buf[from, to).
int64_t linefeeds(const unsigned char* buf, size_t from, size_t to) {
  int64_t n = 0;
  for (const void* lf; from < to && (lf = memchr(buf + from, lfbyte, to - from)) != nullptr; n++)
    from = size_t(static_cast<const unsigned char*>(lf) - buf) + 1;
  return n;
}

// The lines that /l shows in a block, in order: the bars, and the bars
// that stand where no file is. line is the number of the line the block's
// first byte stands in; from, the byte it was counted to.
struct shown_struct {
  hostfile f;
  const unsigned char* buf;
  size_t n;
  int64_t off;
  const uint32_t* bars;
  size_t nbars;
  size_t next;  // the next of bars to show
  size_t from;
  int64_t* line;
};

// A line's text from its bar on, taken from the block, or read from the
// file where it runs past the block's end.
// Shows line number line, its text the len bytes at text up to its line
// end.
void showto(int64_t line, const unsigned char* text, size_t len, bool stray) {
  const void* end = memchr(text, lfbyte, len);
  if (end != nullptr) len = size_t(static_cast<const unsigned char*>(end) - text);
  if (end != nullptr && len > 0 && text[len - 1] == '\r') len--;  // the line end of a CR LF listing
  showline(line, text, len, stray);
}

void showat(shown_struct* s, size_t at, bool stray) {
  *s->line += linefeeds(s->buf, s->from, at);
  s->from = at;
  unsigned char more[showtextmax];
  const unsigned char* text = s->buf + at;
  size_t len = s->n - at < showtextmax ? s->n - at : showtextmax;
  if (len < showtextmax && memchr(text, lfbyte, len) == nullptr) {
    const long got = hostpread(s->f, more, showtextmax, s->off + int64_t(at));
    if (got > 0) {
      more[0] = barbyte;  // a bar not in the file yet, or never with /n
      text = more, len = size_t(got);
    }
  }
  showto(*s->line, text, len, stray);
}

void showstray(size_t at, void* ctx) {
  shown_struct* s = static_cast<shown_struct*>(ctx);
  while (s->next < s->nbars && s->bars[s->next] < at) showat(s, s->bars[s->next++], false);
  showat(s, at, true);
}

// The block as the repair leaves it, read again from the state before it
// by the plain rule, which finds the bars where no file is: it writes no
// bar of its own into a block already repaired.
void showbars(hostfile f, unsigned char* buf, size_t n, int64_t off, const uint32_t* bars, size_t nbars,
              int64_t* line, scan_struct before) {
  shown_struct s = {f, buf, n, off, bars, nbars, 0, 0, line};
  fixplain(buf, n, &before, showstray, &s);
  while (s.next < nbars) showat(&s, bars[s.next++], false);
  *line += linefeeds(buf, s.from, n);
}

// A bar decided due after its block: its line's text read from the file,
// the bar at its front; line is the number of the line the block now read
// starts in, where that bar's line ended.
void showfile(hostfile f, int64_t at, int64_t line) {
  unsigned char text[showtextmax];
  const long got = hostpread(f, text, showtextmax, at);
  if (got <= 0) return;
  text[0] = barbyte;
  showto(line, text, size_t(got), false);
}

}  // namespace

bool fixlisting(hostfile f, unsigned char* buf, long bufsize, uint32_t* bars, int how, int64_t* found) {
  const bool look = (how & fixlook) != 0, show = (how & fixshow) != 0;
#ifdef KEZ_DOS
  // The length of each bar's line before, which the host reads back.
  static uint16_t lines[barsmax(listblockmax)];
#else
  uint16_t* const lines = nullptr;  // a mapping, or a read back that reads on, costs nothing to find it
#endif
  scan_struct scan = scanstart;
  int64_t off = 0;
  int64_t line = 1;  // where show numbers the lines
  size_t stored = 0;  // bars written into the file so far
  if (found != nullptr) *found = 0;
  bool ok = true;
  int64_t pendingoff = 0;   // where the pending bar goes in the file
  uint16_t pendingline = 0;  // and the length of the line before its line
  // A bar a block left pending, decided due: counted and shown first, and
  // written alone, before the bars of the block that decided it (whose
  // first line's bar may follow it), the file read back into the block's
  // buffer once nothing else needs it.
  auto carriedseen = [&]() {
    if (found != nullptr) ++*found;
    if (show) showfile(f, pendingoff, line);
  };
  auto carriedput = [&]() {
    if (look) return true;
    const uint32_t at = 0;
    size_t put;
    const bool done = hostputbars(f, pendingoff, 1, &at, &pendingline, 1, &put, buf, bufsize);
    stored += put;
    return done;
  };
  // A hole reads as NULs, which end any line and start none that needs a
  // bar: the scan goes on after it, unread, in the state NULs leave. Holes
  // are asked for once the first block is full: a listing of one block, as
  // most are, costs no call for them.
  int64_t hole = INT64_MAX;
  for (;;) {
    if (off >= hole) {
      int64_t data = hostnextdata(f, off);
      if (data < 0) break;
      if (data > off && scan.pending) {  // a NUL is the first byte after its leading spaces
        scan.pending = false;
        carriedseen();
        ok = carriedput();
        if (!ok) break;
      }
      fixhole(&scan, data - off);
      off = data;
      hole = hostnexthole(f, off);
      if (hole <= off) hole = INT64_MAX;  // cannot tell: read on
    }
    // Up to the hole, so that a short read still means the file's end.
    const long want = hole - off < bufsize ? long(hole - off) : bufsize;
    long got = hostpread(f, buf, want, off);
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    const scan_struct before = scan;
    size_t nbars;
    fixblock(buf, size_t(got), &scan, bars, &nbars, lines);
    if (scan.due) carriedseen();
    if (found != nullptr) *found += int64_t(nbars);
    if (show) showbars(f, buf, size_t(got), off, bars, nbars, &line, before);
    if (scan.due && !carriedput()) {
      ok = false;
      break;
    }
    if (nbars > 0 && !look) {
      if (hostfaults.beforebars != nullptr) hostfaults.beforebars();
      size_t put;
      ok = hostputbars(f, off, got, bars, lines, nbars, &put, buf, bufsize);
      stored += put;
      if (!ok) break;
    }
    if (scan.pending && scan.pendingat != earlier) {
      pendingoff = off + scan.pendingat;
      pendingline = linelength(scan.linebefore);
    }
    // A short read is the end of the file as it is now: one more read could
    // only meet bytes appended since, which a run a moment earlier would
    // not have seen either.
    if (got < want) break;
    off += got;
    if (off == got) hole = hostnexthole(f, off);
  }
  // At the file's end, nothing follows a pending bar's leading spaces.
  if (ok && scan.pending) {
    carriedseen();
    ok = carriedput();
  }
  if (stored > 0) hosttouch(f);  // once a listing, whatever else happened
  return ok;
}
