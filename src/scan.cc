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

void fixplain(unsigned char* buf, size_t n, scan_struct* s) {
  for (size_t i = 0; i < n; i++) {
    unsigned char ch = buf[i];
    if (ch == '\n') {
      s->afterblank = s->blank;
      s->blank = true;
      s->posi = linestart;
      continue;
    }
    if (!blankbyte(ch)) s->blank = false;
    s->posi = ch == ' ' && s->posi >= 0 ? s->posi + 1 : linedone;
    if (s->posi == barcol) {
      if (!s->afterblank) {
        buf[i] = '|';
        s->blank = false;
      }
      s->posi = linedone;
    }
  }
}

namespace {

const unsigned char spaces[barcol + 1] = "                                ";

// The bars of the lines that start in a block, found by one pass over it.
// A line is decided by its own first 32 bytes and by the line before it, so
// the lines after the line feeds at i and on are decided each in turn: a
// line feed is a candidate only where the byte after it and the byte 32 on
// are spaces too (a repaired line has its bar there), and a candidate is
// decided by one compare of 32 bytes, then by the bytes before its line
// feed, read back to the first that is not blank (most often the one just
// before, or the CR and one more). Each bar goes into the block as it is
// found, so the line after a line of spaces that got one sees it. A line
// that runs past the block's end is left to fixblock: the offset of its
// line feed is returned, else n.
struct found_struct {
  uint32_t* bars;
  size_t nb;
  bool entryblank;  // the line the block starts in is blank up to the block
};

// Whether the line that ends at the line feed at lf is blank, as the
// repair leaves it: read back to its own start, or into the block before.
inline bool blankbefore(const unsigned char* buf, size_t lf, const found_struct* f) {
  for (size_t k = lf; k > 0; k--) {
    const unsigned char ch = buf[k - 1];
    if (ch == '\n') return true;
    if (!blankbyte(ch)) return false;
  }
  return f->entryblank;
}

inline void decide(unsigned char* buf, size_t lf, found_struct* f) {
  if (memcmp(buf + lf + 1, spaces, barcol) != 0 || blankbefore(buf, lf, f)) return;
  buf[lf + barcol] = '|';
  f->bars[f->nb++] = uint32_t(lf + barcol);
}

// kez.exe has a search of its own, findscasb, below.
#ifndef KEZ_DOS
// The test of the vector passes: a line feed, a space after it, and a
// space 32 bytes on, which most lines of text fail at once.
inline bool maystart(const unsigned char* buf, size_t lf) { return buf[lf + 1] == ' ' && buf[lf + barcol] == ' '; }

size_t findmemchr(unsigned char* buf, size_t i, size_t n, found_struct* f) {
  for (;;) {
    auto* lf = static_cast<const unsigned char*>(memchr(buf + i, '\n', n - i));
    if (lf == nullptr) return n;
    i = size_t(lf - buf);
    if (i + barcol >= n) return i;
    if (maystart(buf, i)) decide(buf, i, f);
    i++;
  }
}
#endif

// The vector passes make maystart's three compares for 32 line feeds at
// once; the last bytes of a block, where those loads would run past it, go
// to memchr.
#ifdef KEZ_SSE2
size_t findsse2(unsigned char* buf, size_t i, size_t n, found_struct* f) {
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
      decide(buf, i + size_t(__builtin_ctz(m)), f);
  }
  return findmemchr(buf, i, n, f);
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

__attribute__((target("avx2"))) inline void decide32(unsigned char* buf, size_t i, __m256i starts,
                                                     found_struct* f) {
  for (unsigned bits = unsigned(_mm256_movemask_epi8(starts)); bits != 0; bits &= bits - 1)
    decide(buf, i + size_t(__builtin_ctz(bits)), f);
}

// 128 bytes a round, and one test for all of them: most rounds of a listing
// have no line that may need a bar.
__attribute__((target("avx2"))) size_t findavx2(unsigned char* buf, size_t i, size_t n, found_struct* f) {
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
    decide32(buf, i, m0, f);
    decide32(buf, i + 32, m1, f);
    decide32(buf, i + 64, m2, f);
    decide32(buf, i + 96, m3, f);
  }
  for (; i + 2 * barcol <= n; i += 32)
    decide32(buf, i, starts32(buf, i, _mm256_cmpeq_epi8(load32(buf + i), lf), load32(buf + i + 32)), f);
  return findmemchr(buf, i, n, f);
}
#endif

#ifdef KEZ_DOS
// On a 386 the search is the string instruction itself with the test of
// maystart beside it, a few instructions a line: REPNE SCASB to the next
// line feed, and on at once where the byte after it or the one 32 on is
// no space, or where the line runs past the block's end.
size_t findscasb(unsigned char* buf, size_t i, size_t n, found_struct* f) {
  while (i < n) {
    const unsigned char* p = buf + i;
    size_t left = n - i;
    asm volatile(
        "1:\n\t"
        "repne scasb\n\t"
        "jne 2f\n\t"
        "cmpl %3, %%ecx\n\t"
        "jb 3f\n\t"
        "cmpb $0x20, (%%edi)\n\t"
        "jne 1b\n\t"
        "cmpb $0x20, %c4(%%edi)\n\t"
        "jne 1b\n\t"
        "jmp 3f\n"
        "2:\n\t"
        "xorl %%edi, %%edi\n"
        "3:"
        : "+D"(p), "+c"(left)
        : "a"(uint8_t('\n')), "i"(barcol), "i"(barcol - 1)
        : "cc", "memory");
    if (p == nullptr) return n;  // no line feed left
    const size_t lf = size_t(p - 1 - buf);
    if (left < size_t(barcol)) return lf;  // its line runs past the block's end
    decide(buf, lf, f);
    i = lf + 1;
  }
  return n;
}
#endif

size_t findlines(unsigned char* buf, size_t i, size_t n, found_struct* f) {
#ifdef KEZ_DOS
  return findscasb(buf, i, n, f);
#else
  switch (searchkind) {
#ifdef KEZ_AVX2
    case searchavx2: return findavx2(buf, i, n, f);
#endif
#ifdef KEZ_SSE2
    case searchsse2: return findsse2(buf, i, n, f);
#endif
    default: return findmemchr(buf, i, n, f);
  }
#endif
}

// The line continued from the block before (posi spaces of it seen), a
// byte at a time until it is decided: by its 32nd space (a bar unless the
// line before it is blank), by another byte, or by a line feed that ends
// it. *i is where the search for line feeds goes on from (that byte or line
// feed), n where the block ends first.
int continueline(unsigned char* buf, size_t n, int posi, bool afterblank, found_struct* f, size_t* i) {
  for (size_t k = 0; k < n; k++) {
    *i = k;
    if (buf[k] == '\n') return linestart;
    if (buf[k] != ' ') return linedone;
    if (++posi == barcol) {
      if (!afterblank) {
        buf[k] = '|';
        f->bars[f->nb++] = uint32_t(k);
      }
      return linedone;
    }
  }
  *i = n;
  return posi;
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

// The line continued from the block before is counted a byte at a time, as
// is a line cut by this block's end; every line that starts and is decided
// within the block goes to one pass of findlines. Then the line the block
// ends in, read back from the end to its line feed: whether it is blank so
// far, whether the line before it was, and, where findlines left it cut
// (fewer than 32 bytes of it here), how many spaces it begins with.
void fixblock(unsigned char* buf, size_t n, scan_struct* s, uint32_t* bars, size_t* nbars) {
  found_struct f = {bars, 0, s->blank};
  size_t i = 0;
  int posi = s->posi;
  if (posi >= 0) posi = continueline(buf, n, posi, s->afterblank, &f, &i);
  const bool cut = i < n && findlines(buf, i, n, &f) < n;
  if (i < n && !cut) posi = linedone;
  bool blank = true, spaces = true;
  size_t k = n;
  for (; k > 0 && buf[k - 1] != '\n'; k--) {
    blank = blank && blankbyte(buf[k - 1]);
    spaces = spaces && buf[k - 1] == ' ';
  }
  if (cut) posi = spaces ? int(n - k) : linedone;
  if (k > 0) {
    s->afterblank = blankbefore(buf, k - 1, &f);
    s->blank = blank;
  } else {
    s->blank = s->blank && blank;
  }
  s->posi = posi;
  *nbars = f.nb;
}

namespace {

constexpr size_t showtextmax = showcols;  // bytes of a line taken: more than is ever shown beside its number

// The line feeds in buf[from, to).
int64_t linefeeds(const unsigned char* buf, size_t from, size_t to) {
  int64_t n = 0;
  for (const void* lf; from < to && (lf = memchr(buf + from, '\n', to - from)) != nullptr; n++)
    from = size_t(static_cast<const unsigned char*>(lf) - buf) + 1;
  return n;
}

// The lines numbered from the block's first byte on: *line is the number
// of the line that byte stands in. A bar's text is taken from the block,
// or read from the file where it runs past the block's end.
void showbars(hostfile f, const unsigned char* buf, size_t n, int64_t off, const uint32_t* bars, size_t nbars,
              int64_t* line) {
  size_t from = 0;
  for (size_t k = 0; k < nbars; k++) {
    *line += linefeeds(buf, from, bars[k]);
    from = bars[k];
    unsigned char more[showtextmax];
    const unsigned char* text = buf + bars[k];
    size_t len = n - bars[k] < showtextmax ? n - bars[k] : showtextmax;
    if (len < showtextmax && memchr(text, '\n', len) == nullptr) {
      const long got = hostpread(f, more, showtextmax, off + bars[k]);
      if (got > 0) {
        more[0] = '|';  // not in the file yet, or never with /n
        text = more, len = size_t(got);
      }
    }
    const void* end = memchr(text, '\n', len);
    if (end != nullptr) len = size_t(static_cast<const unsigned char*>(end) - text);
    if (end != nullptr && len > 0 && text[len - 1] == '\r') len--;  // the line end of a CR LF listing
    showline(*line, text, len);
  }
  *line += linefeeds(buf, from, n);
}

}  // namespace

bool fixlisting(hostfile f, unsigned char* buf, long bufsize, uint32_t* bars, bool look, int64_t* found, bool show) {
  scan_struct scan = scanstart;
  int64_t off = 0;
  int64_t line = 1;  // where show numbers the lines
  size_t stored = 0;  // bars written into the file so far
  if (found != nullptr) *found = 0;
  bool ok = true;
  // A hole reads as NULs, which end any line and start none that needs a
  // bar: the scan goes on after it, unread, in the state NULs leave. Holes
  // are asked for once the first block is full: a listing of one block, as
  // most are, costs no call for them.
  int64_t hole = INT64_MAX;
  for (;;) {
    if (off >= hole) {
      int64_t data = hostnextdata(f, off);
      if (data < 0) break;
      if (data > off) scan.posi = linedone, scan.blank = false;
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
    size_t nbars;
    fixblock(buf, size_t(got), &scan, bars, &nbars);
    if (found != nullptr) *found += int64_t(nbars);
    if (show) showbars(f, buf, size_t(got), off, bars, nbars, &line);
    if (nbars > 0 && !look) {
      if (hostfaults.beforebars != nullptr) hostfaults.beforebars();
      size_t put;
      ok = hostputbars(f, off, got, bars, nbars, &put);
      stored += put;
      if (!ok) break;
    }
    // A short read is the end of the file as it is now: one more read could
    // only meet bytes appended since, which a run a moment earlier would
    // not have seen either.
    if (got < want) break;
    off += got;
    if (off == got) hole = hostnexthole(f, off);
  }
  if (stored > 0) hosttouch(f);  // once a listing, whatever else happened
  return ok;
}
