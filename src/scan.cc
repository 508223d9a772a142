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

void scanstart(scan_struct* s) {
  boardstart(&s->board);
  s->due = false;
  s->dueat = 0;
  s->dueback = 0;
}

namespace {

// Where the bars of a block go as they are found, by the board's reader or
// by the fast search: into the block, and to the caller's lists.
struct found_struct {
  unsigned char* buf;
  size_t n;
  fileoff base;  // the block's offset in the file
  uint32_t* bars;
  uint16_t* back;
  size_t nb;
  scan_struct* scan;
  const boardsink_struct* show;
};

inline void addbar(found_struct* f, size_t at, fileoff crbefore) {
  f->buf[at] = barbyte;
  if (f->back != nullptr) f->back[f->nb] = readback(f->base + fileoff(at), crbefore);
  f->bars[f->nb++] = uint32_t(at);
}

// The reader's events: a bar in the block goes into it, one of a block
// before is due; the show hears of each, a bar once it is in the block.
void plainevent(void* ctx, int what, uint8_t told, fileoff at, fileoff line) {
  found_struct* f = static_cast<found_struct*>(ctx);
  if (what == eventbar) {
    const fileoff crbefore = f->scan->board.crbefore;
    if (at >= f->base) {
      addbar(f, size_t(at - f->base), crbefore);
    } else {
      f->scan->due = true;
      f->scan->dueat = at;
      f->scan->dueback = readback(at, crbefore);
    }
  }
  if (f->show != nullptr) f->show->event(f->show->ctx, what, told, at, line);
}

// The reader over buf[from, to).
void plainpart(found_struct* f, size_t from, size_t to) {
  const boardsink_struct sink = {plainevent, f};
  boardbytes(&f->scan->board, f->buf + from, to - from, &sink);
}

}  // namespace

void fixplain(unsigned char* buf, size_t n, scan_struct* s, uint32_t* bars, size_t* nbars, uint16_t* back,
              const boardsink_struct* show) {
  found_struct f = {buf, n, s->board.off, bars, back, 0, s, show};
  s->due = false;
  plainpart(&f, 0, n);
  *nbars = f.nb;
}

#ifndef KEZ_DOS
namespace {

// The reader over n NULs.
void plainnuls(scan_struct* s, size_t n, const boardsink_struct* show) {
  static const unsigned char nuls[2 * piecemax + 1] = {};
  uint32_t bars[barsmax(sizeof nuls)];
  found_struct f = {const_cast<unsigned char*>(nuls), n, s->board.off, bars, nullptr, 0, s, show};
  plainpart(&f, 0, n);
}

}  // namespace

void fixhole(scan_struct* s, int64_t n) {
  // Two pieces' worth of NULs leave the reader in a piece of NULs begun
  // after a cut, all file behind it ended; more only move it along.
  constexpr int64_t settle = 2 * piecemax + 1;
  s->due = false;
  plainnuls(s, size_t(n < settle ? n : settle), nullptr);
  if (n <= settle) return;
  board_struct* b = &s->board;
  const int64_t rest = n - settle, total = b->len + rest;
  b->len = uint8_t(total % piecemax);
  if (total >= piecemax) b->skip = b->len == 0 ? 1 : 0;
  b->linelen = UINT32_MAX - b->linelen < uint64_t(rest) ? UINT32_MAX : b->linelen + uint32_t(rest);
  b->off += rest;
  b->pieceat = b->off - b->len;
}
#endif

void fixend(scan_struct* s, const boardsink_struct* show) {
  uint32_t bar;
  found_struct f = {nullptr, 0, s->board.off, &bar, nullptr, 0, s, show};
  const boardsink_struct sink = {plainevent, &f};
  s->due = false;
  boardend(&s->board, &sink);
}

namespace {

// The fast scan's lines, between the block's first CR and its last: where
// no LF stands but right after a CR, and no ^Z, a line ends at its CR and
// begins after it (and its LF), and no edge of the board's disk buffer
// tells. A line whose first 32 bytes are spaces is decided by the lines
// before it, read back from the block a line at a time as far as it takes:
// to a file's first line or a text line, or to the line end last decided
// (known). Lines are decided in order, so a byte is read back once.
struct middle_struct {
  found_struct* f;
  size_t known;        // the CR of the line last decided
  bool knowninfile;    // the line it ends belongs to a file
  uint8_t knowncont;   // as which of its continuation lines
  bool knownwhole;     // and is a whole line, of fewer than 120 bytes
  fileoff knownbefore;  // the CR before that line, in the file
};

// The line that the CR at end ends: whether it belongs to a file and as
// which continuation line, whether it is a whole line of fewer than 120
// bytes, and the offset in the file of the CR before it.
struct line_struct {
  bool infile;
  uint8_t cont;
  bool whole;
  fileoff before;
};

inline uint8_t contsum(uint32_t a, uint32_t b) { return uint8_t(a + b > uint32_t(contmax + 1) ? contmax + 1 : a + b); }

line_struct walkback(middle_struct* m, size_t end) {
  const unsigned char* buf = m->f->buf;
  line_struct r = {false, 0, m->knownwhole, m->knownbefore};
  bool first = true;
  uint32_t conts = 0;  // continuation lines between end and what decides them
  for (;;) {
    if (end == m->known) {
      r.infile = m->knowninfile;
      r.cont = r.infile ? contsum(m->knowncont, conts) : 0;
      return r;
    }
    // The CR before stands at known at the earliest.
    const size_t before = size_t(lastcr(buf + m->known, end - m->known) - buf);
    size_t start = before + 1;
    if (buf[start] == lfbyte) start++;
    const size_t len = end - start;
    if (first) r.whole = len < size_t(piecemax), r.before = m->f->base + fileoff(before), first = false;
    // Its pieces of 120 bytes, the last first: the last of a line of a
    // multiple of 120 is the empty one the board reads at its CR.
    for (size_t piece = len / piecemax + 1; piece-- > 0;) {
      const size_t from = start + piece * piecemax;
      const size_t n = end - from < size_t(piecemax) ? end - from : size_t(piecemax);
      const int kind = piecekindof(buf + from, n);
      if (kind == filekind) {
        r.infile = true;
        r.cont = contsum(0, conts);
        return r;
      }
      if (kind == textkind) return r;
      conts++;
    }
    end = before;
  }
}

// The line after the CR or LF at at, whose next byte and the byte 32 on are
// spaces. Returns where the search goes on: past the line's leading spaces.
inline size_t decide(middle_struct* m, size_t at) {
  unsigned char* buf = m->f->buf;
  const size_t s = at + 1;
  if (!barcolspaces(buf + s)) return s;
  // An LF with no CR before it makes the block no plain one, and the
  // search's work is undone; the walk back needs a CR to start from.
  if (buf[at] == lfbyte && buf[at - 1] != crbyte) return s;
  const size_t end = buf[at] == crbyte ? at : at - 1;
  const line_struct before = walkback(m, end);
  m->known = end;
  m->knowninfile = before.infile;
  m->knowncont = before.cont;
  m->knownwhole = before.whole;
  m->knownbefore = before.before;
  if (!before.whole) {
    m->f->scan->board.told |= toldlong;
    return s + barcol;
  }
  if (!before.infile) return s + barcol;
  // Its first byte after its leading spaces, in its piece: the line's CR,
  // in the block, ends the spaces at the latest.
  const size_t lim = s + piecemax < m->f->n ? s + piecemax : m->f->n;
  size_t k = s + barcol;
  if (buf[k] == ' ') k += leadingspaces(buf + k, lim - k);
  if ((k == s + piecemax || buf[k] != barbyte) && before.cont < contmax) addbar(m->f, s + barat, before.before);
  return k;
}

// kez.exe has a search of its own, findskip, below.
#ifndef KEZ_DOS
// The test of the vector passes: a CR or LF, a space after it, and a space
// 32 bytes on, which most lines of text fail at once.
inline bool maystart(const unsigned char* buf, size_t at) { return buf[at + 1] == ' ' && buf[at + barcol] == ' '; }

// By each CR: the lines begin after it, or after its LF. Those whose line
// end stands at i or after, before end.
void findmemchr(unsigned char* buf, size_t i, size_t end, middle_struct* m) {
  for (size_t from = i > 0 ? i - 1 : 0;;) {  // a CR just before i may have its LF at i
    auto* cr = static_cast<const unsigned char*>(memchr(buf + from, crbyte, end - from));
    if (cr == nullptr) return;
    const size_t c = size_t(cr - buf);
    const size_t at = buf[c + 1] == lfbyte ? c + 1 : c;
    if (at + barcol >= end) return;
    if (at >= i && maystart(buf, at)) decide(m, at);
    from = c + 1;
  }
}
#endif

// The vector passes make maystart's compares for 32 bytes at once; the last
// bytes before end, where those loads would run past it, go to memchr.
#ifdef KEZ_SSE2
void findsse2(unsigned char* buf, size_t i, size_t end, middle_struct* m) {
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i sp = _mm_set1_epi8(' ');
  auto at = [&](size_t k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + k)); };
  auto ends = [&](__m128i v) { return _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)); };
  for (; i + 2 * barcol <= end; i += 32) {
    __m128i a = _mm_and_si128(ends(at(i)), _mm_cmpeq_epi8(at(i + 1), sp));
    __m128i b = _mm_and_si128(ends(at(i + 16)), _mm_cmpeq_epi8(at(i + 17), sp));
    a = _mm_and_si128(a, _mm_cmpeq_epi8(at(i + barcol), sp));
    b = _mm_and_si128(b, _mm_cmpeq_epi8(at(i + barcol + 16), sp));
    if (_mm_movemask_epi8(_mm_or_si128(a, b)) == 0) continue;  // one test: most rounds have no candidate
    for (unsigned bits = unsigned(_mm_movemask_epi8(a)) | unsigned(_mm_movemask_epi8(b)) << 16; bits != 0;
         bits &= bits - 1)
      decide(m, i + size_t(__builtin_ctz(bits)));
  }
  findmemchr(buf, i, end, m);
}
#endif

#ifdef KEZ_AVX2
__attribute__((target("avx2"))) inline __m256i load32(const unsigned char* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Of the 32 bytes v at i, the line ends whose lines may start with 32
// spaces, given the 32 bytes after i (next) and 32 on (after); and into odd,
// what makes the lines no plain ones: a ^Z among v, an LF among next whose
// byte before is no CR.
__attribute__((target("avx2"))) inline __m256i starts32(__m256i v, __m256i next, __m256i after, __m256i* odd) {
  const __m256i sp = _mm256_set1_epi8(' ');
  const __m256i cr = _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\r'));
  const __m256i lf = _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\n'));
  const __m256i loose = _mm256_andnot_si256(cr, _mm256_cmpeq_epi8(next, _mm256_set1_epi8('\n')));
  *odd = _mm256_or_si256(*odd, _mm256_or_si256(loose, _mm256_cmpeq_epi8(v, _mm256_set1_epi8(char(zbyte)))));
  const __m256i m = _mm256_and_si256(_mm256_or_si256(cr, lf), _mm256_cmpeq_epi8(after, sp));
  return _mm256_and_si256(m, _mm256_cmpeq_epi8(next, sp));
}

__attribute__((target("avx2"))) inline void decide32(size_t i, __m256i starts, middle_struct* m) {
  for (unsigned bits = unsigned(_mm256_movemask_epi8(starts)); bits != 0; bits &= bits - 1)
    decide(m, i + size_t(__builtin_ctz(bits)));
}

// 128 bytes a round, and one test for all of them: most rounds of a listing
// have no line that may need a bar. The test of plain lines rides along, so
// the block is read once; what it finds undoes the search (fixblock).
// Returns whether buf[i + 1, end) is plain as far as the vectors reach; the
// rest is left to plainlines.
__attribute__((target("avx2"))) size_t findavx2(unsigned char* buf, size_t i, size_t end, middle_struct* m,
                                                bool* plain) {
  constexpr size_t round = 4 * 32;
  __m256i odd = _mm256_setzero_si256();
  for (; i + round + barcol <= end; i += round) {
    const __m256i v0 = load32(buf + i), v1 = load32(buf + i + 32), v2 = load32(buf + i + 64),
                  v3 = load32(buf + i + 96), v4 = load32(buf + i + 128);
    const __m256i m0 = starts32(v0, load32(buf + i + 1), v1, &odd);
    const __m256i m1 = starts32(v1, load32(buf + i + 33), v2, &odd);
    const __m256i m2 = starts32(v2, load32(buf + i + 65), v3, &odd);
    const __m256i m3 = starts32(v3, load32(buf + i + 97), v4, &odd);
    const __m256i any = _mm256_or_si256(_mm256_or_si256(m0, m1), _mm256_or_si256(m2, m3));
    if (_mm256_testz_si256(any, any)) continue;
    decide32(i, m0, m);
    decide32(i + 32, m1, m);
    decide32(i + 64, m2, m);
    decide32(i + 96, m3, m);
  }
  for (; i + 2 * barcol <= end; i += 32)
    decide32(i, starts32(load32(buf + i), load32(buf + i + 1), load32(buf + i + 32), &odd), m);
  *plain = _mm256_testz_si256(odd, odd);
  findmemchr(buf, i, end, m);
  return i;
}
#endif

// The search that reads one byte in 32. A line that may need a bar begins
// with 32 spaces after its CR or LF, and the probes below stand at most 32
// bytes apart, so one of them falls among those spaces. Where a probe is a
// space, the last byte before it that is none, within the 32 before, is the
// only line end whose line can hold it among its first 32. On a 386 that
// makes the search of a listing a few instructions for each 32 bytes, where
// a search for every line end costs a pass of REPNE SCASB a byte. It is
// kez.exe's search; elsewhere the vector searches are faster, and the tests
// hold this one to them.
//
// The last byte of buf[lo, p) that is no space, or SIZE_MAX.
constexpr size_t none = SIZE_MAX;
inline size_t lastnonspace(const unsigned char* buf, size_t lo, size_t p) {
#ifdef KEZ_DOS
  size_t n = p - lo;
  if (n == 0) return none;
  const unsigned char* q = buf + p - 1;
  bool differ;
  asm volatile("std\n\trepe scasb\n\tcld" : "+D"(q), "+c"(n), "=@ccnz"(differ) : "a"(uint8_t(' ')) : "memory");
  return differ ? size_t(q + 1 - buf) : none;
#else
  while (p > lo)
    if (buf[--p] != ' ') return p;
  return none;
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

// The line ends at i up to end; a probe looks for its line end in the 32
// bytes before it, no further back than i.
void findskip(unsigned char* buf, size_t i, size_t end, middle_struct* m) {
  for (size_t p = i + barcol; p < end;) {
    p = nextspace(buf, p, end);
    if (p >= end) return;
    const size_t lo = p - barcol;
    const size_t at = lastnonspace(buf, lo < i ? i : lo, p);
    if (at == none) {
      // 32 spaces and more, a line's padding or a blank part: no line
      // begins among them, and the next may begin at the first byte after.
      p += leadingspaces(buf + p, end - p) + barcol;
      continue;
    }
    if (buf[at] != lfbyte && buf[at] != crbyte) {
      p += barcol;
      continue;
    }
    if (at + barcol >= end) return;  // its line runs past the lines searched
    const size_t resume = decide(m, at);
    p = (resume > p ? resume : p) + barcol;
  }
}

bool plainlines(const unsigned char* buf, size_t from, size_t to);

// The lines after the CR at first, to the CR at last, where they are plain
// (plainlines); returns whether they were. Where they were not, what the
// search found is for the caller to undo.
bool findlines(unsigned char* buf, size_t first, size_t last, middle_struct* m) {
#ifdef KEZ_AVX2
  if (searchkind == searchavx2) {
    bool plain;
    const size_t rest = findavx2(buf, first, last, m, &plain);
    return plain && plainlines(buf, rest > first ? rest : first + 1, last + 1);
  }
#endif
  if (!plainlines(buf, first + 1, last + 1)) return false;
#ifdef KEZ_DOS
  findskip(buf, first, last, m);
#else
  switch (searchkind) {
#ifdef KEZ_SSE2
    case searchsse2: findsse2(buf, first, last, m); break;
#endif
    case searchskip: findskip(buf, first, last, m); break;
    default: findmemchr(buf, first, last, m); break;
  }
#endif
  return true;
}

// Whether buf[from, to) holds no ^Z, and no LF but right after a CR: the
// lines the fast scan may take. buf[from - 1] is the block's.
bool plainlines(const unsigned char* buf, size_t from, size_t to) {
  size_t i = from;
#ifdef KEZ_SSE2
  const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), z = _mm_set1_epi8(char(zbyte));
  auto at = [&](size_t k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + k)); };
  auto odd = [&](size_t k) {
    const __m128i v = at(k);
    return _mm_or_si128(_mm_andnot_si128(_mm_cmpeq_epi8(at(k - 1), cr), _mm_cmpeq_epi8(v, lf)), _mm_cmpeq_epi8(v, z));
  };
  for (; i + 32 <= to; i += 32)
    if (_mm_movemask_epi8(_mm_or_si128(odd(i), odd(i + 16))) != 0) return false;
#endif
  if (memchr(buf + i, zbyte, to - i) != nullptr) return false;
#ifdef KEZ_DOS
  // Every line feed by REPNE SCASB, and the byte before it: four
  // instructions a line on a 386. The block lies in the data segment, so
  // the search runs on 16-bit offsets and counts, as DOS programs' do.
  uint16_t di = uint16_t(uintptr_t(buf + i)), cx = uint16_t(to - i);
  bool odd = false;
  if (cx > 0)
    asm("1:\n\t"
        "repne scasb\n\t"
        "jne 2f\n\t"
        "cmpb $0x0d, -2(%%di)\n\t"
        "jne 3f\n\t"
        "jcxz 2f\n\t"
        "jmp 1b\n"
        "3:\n\t"
        "movb $1, %2\n"
        "2:"
        : "+D"(di), "+c"(cx), "+m"(odd)
        : "a"(lfbyte)
        : "cc", "memory");
  return !odd;
#else
  for (const unsigned char* p = buf + i; (p = static_cast<const unsigned char*>(memchr(p, lfbyte, size_t(buf + to - p))));
       p++)
    if (p[-1] != crbyte) return false;
  return true;
#endif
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

// The board's reader to the block's first CR, and from its last on; the
// lines between to the fast search, where they are plain (plainlines).
void fixblock(unsigned char* buf, size_t n, scan_struct* s, uint32_t* bars, size_t* nbars, uint16_t* back) {
  found_struct f = {buf, n, s->board.off, bars, back, 0, s, nullptr};
  s->due = false;
  const void* firstcr = s->board.ended ? nullptr : memchr(buf, crbyte, n);
  if (firstcr == nullptr) {
    plainpart(&f, 0, n);
    *nbars = f.nb;
    return;
  }
  const size_t first = size_t(static_cast<const unsigned char*>(firstcr) - buf);
  plainpart(&f, 0, first + 1);
  const unsigned char* lastcrp = lastcr(buf + first + 1, n - first - 1);
  if (s->board.ended || lastcrp == nullptr) {
    plainpart(&f, first + 1, n);
    *nbars = f.nb;
    return;
  }
  const size_t last = size_t(lastcrp - buf);
  const board_struct* b = &s->board;
  middle_struct m = {&f, first, b->infile, b->cont, b->whole, b->crbefore};
#ifdef KEZ_AVX2
  const size_t nb = f.nb;
  const uint8_t told = s->board.told;
#endif
  if (!findlines(buf, first, last, &m)) {
#ifdef KEZ_AVX2
    // Lines the fast search may not take: what the vector search found as
    // it tested them comes out again, bars and telling, and the reader
    // takes the lines. The other searches test them first.
    for (size_t k = nb; k < f.nb; k++) buf[bars[k]] = ' ';
    f.nb = nb;
    s->board.told = told;
#endif
    plainpart(&f, first + 1, n);
    *nbars = f.nb;
    return;
  }
  const line_struct end = walkback(&m, last);
  boardaftercr(&s->board, f.base + fileoff(last), end.before, end.infile, end.cont, end.whole);
  plainpart(&f, last + 1, n);
  *nbars = f.nb;
}

namespace {

constexpr size_t showtextmax = showcols;  // bytes of a line taken: more than is ever shown beside its number

// What /l shows of a listing, as its reader tells it.
struct shown_struct {
  hostfile f;
  const unsigned char* buf;  // the block at hand
  size_t n;
  fileoff off;  // its offset in the file
};

const char* tagof(int what, uint8_t told) {
  switch (what) {
    case eventbar: return "";
    case eventstray: return " (no file above)";
    case eventpast: return " (past the 58th of its file)";
    default: break;
  }
  switch (told) {
    case toldlf: return " (LF inside a line)";
    case toldz: return " (after the ^Z)";
    case toldlong: return " (under a line of 120 bytes)";
    default: return " (read as empty)";
  }
}

// A line's text from at on, taken from the block, or read from the file
// where it runs past the block's end or stands before it, to its line end.
void showevent(void* ctx, int what, uint8_t told, fileoff at, fileoff line) {
  const shown_struct* s = static_cast<const shown_struct*>(ctx);
  unsigned char more[showtextmax];
  const unsigned char* text;
  size_t len = 0;
  if (at >= s->off && at < s->off + fileoff(s->n)) {
    text = s->buf + (at - s->off);
    len = size_t(s->off + fileoff(s->n) - at);
    if (len > showtextmax) len = showtextmax;
  } else {
    text = more;
  }
  if (len < showtextmax && memchr(text, crbyte, len) == nullptr && memchr(text, lfbyte, len) == nullptr) {
    const long got = hostpread(s->f, more, showtextmax, at);
    if (got > 0) {
      if (what == eventbar) more[0] = barbyte;  // a bar not in the file yet, or never with /n
      text = more, len = size_t(got);
    }
  }
  size_t k = 0;
  while (k < len && text[k] != crbyte && text[k] != lfbyte) k++;
  showline(line, tagof(what, told), text, k);
}

}  // namespace

bool fixlisting(hostfile f, unsigned char* buf, long bufsize, uint32_t* bars, int how, fixed_struct* got) {
  const bool look = (how & fixlook) != 0, show = (how & fixshow) != 0;
  const uint8_t sought = how >= fixagain ? uint8_t(how / fixagain) : 0xff;  // 0xff: no told bits are
  // How far back each bar's check reads, which the host may go by.
  static uint16_t back[barsmax(listblockmax)];
  static scan_struct scan;
  scanstart(&scan);
  shown_struct shown = {f, buf, 0, 0};
  const boardsink_struct showsink = {showevent, &shown};
  const boardsink_struct* sink = show ? &showsink : nullptr;
  int64_t off = 0;
  int64_t found = 0;
  size_t stored = 0;  // bars written into the file so far
  bool ok = true;
  // A bar decided after its block: counted, and written alone, before the
  // bars of the block that decided it, the file read back into the block's
  // buffer once nothing else needs it.
  auto carried = [&]() {
    found++;
    if (look) return true;
    const uint32_t at = 0;
    size_t put;
    const bool done = hostputbars(f, scan.dueat, 1, &at, &scan.dueback, 1, &put, buf, bufsize);
    stored += put;
    return done;
  };
  // A hole reads as NULs, which end any line and start none that needs a
  // bar: the scan goes on after it, unread, in the state NULs leave. Holes
  // are asked for once the first block is full: a listing of one block, as
  // most are, costs no call for them.
  int64_t hole = INT64_MAX;
  for (;;) {
#ifndef KEZ_DOS  // FAT has no holes
    if (off >= hole) {
      const int64_t data = hostnextdata(f, off);
      if (data < 0) break;
      fixhole(&scan, data - off);
      if (scan.due && !(ok = carried())) break;
      off = data;
      hole = hostnexthole(f, off);
      if (hole <= off) hole = INT64_MAX;  // cannot tell: read on
    }
#endif
    // Up to the hole, so that a short read still means the file's end.
    const long want = hole - off < bufsize ? long(hole - off) : bufsize;
    const long read = hostpread(f, buf, want, off);
    if (read <= 0) {
      ok = read == 0;
      break;
    }
    size_t nbars;
    shown.n = size_t(read), shown.off = fileoff(off);
    if (show)
      fixplain(buf, size_t(read), &scan, bars, &nbars, back, sink);
    else
      fixblock(buf, size_t(read), &scan, bars, &nbars, back);
    found += int64_t(nbars);
    if (scan.due && !(ok = carried())) break;
    if (nbars > 0 && !look) {
      if (hostfaults.beforebars != nullptr) hostfaults.beforebars();
      size_t put;
      ok = hostputbars(f, off, read, bars, back, nbars, &put, buf, bufsize);
      stored += put;
      if (!ok) break;
    }
    // A short read is the end of the file as it is now: one more read could
    // only meet bytes appended since, which a run a moment earlier would
    // not have seen either.
    if (read < want || (scan.board.told & sought) == sought) break;
    off += read;
    if (off == read) hole = hostnexthole(f, off);
  }
  if (ok) {
    shown.n = 0;
    fixend(&scan, sink);
    if (scan.due) ok = carried();
  }
  if (stored > 0) hosttouch(f);  // once a listing, whatever else happened
  if (got != nullptr) *got = {found, scan.board.told, scan.board.crseen};
  return ok;
}
