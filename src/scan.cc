#include "scan.h"

#include <cstring>

#if defined(__SSE2__) && !defined(KEZ_PORTABLE_SCAN)
#define KEZ_SSE2 1
#include <emmintrin.h>
#endif

int fixplain(unsigned char* buf, size_t n, int posi) {
  for (size_t i = 0; i < n; i++) {
    unsigned char ch = buf[i];
    if (ch == '\n')
      posi = linestart;
    else if (ch == ' ' && posi >= 0)
      posi++;
    else
      posi = linedone;
    if (posi == barcol) {
      buf[i] = '|';
      posi = linedone;
    }
  }
  return posi;
}

namespace {

const unsigned char spaces[barcol + 1] = "                                ";

// The first line feed at or after i that a space follows, or that ends the
// block; n when there is none. Only lines that begin with a space can need a
// bar, so every other line is passed over here, 32 bytes at a time where
// the processor compares 16 at once.
size_t nextspaceline(const unsigned char* buf, size_t i, size_t n) {
#ifdef KEZ_SSE2
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i sp = _mm_set1_epi8(' ');
  for (; i + 33 <= n; i += 32) {
    const auto* p = reinterpret_cast<const __m128i*>(buf + i);
    const auto* q = reinterpret_cast<const __m128i*>(buf + i + 1);
    __m128i lo = _mm_and_si128(_mm_cmpeq_epi8(_mm_loadu_si128(p), lf), _mm_cmpeq_epi8(_mm_loadu_si128(q), sp));
    __m128i hi = _mm_and_si128(_mm_cmpeq_epi8(_mm_loadu_si128(p + 1), lf),
                               _mm_cmpeq_epi8(_mm_loadu_si128(q + 1), sp));
    unsigned m = unsigned(_mm_movemask_epi8(lo)) | unsigned(_mm_movemask_epi8(hi)) << 16;
    if (m != 0) return i + size_t(__builtin_ctz(m));
  }
#endif
  for (;;) {
    auto* lf = static_cast<const unsigned char*>(memchr(buf + i, '\n', n - i));
    if (lf == nullptr) return n;
    i = size_t(lf - buf);
    if (i + 1 == n || buf[i + 1] == ' ') return i;
    i++;
  }
}

}  // namespace

// A line that begins with a space is decided by one compare of 32 bytes, and
// the others are skipped with it by nextspaceline. Only a line cut by the end
// of the block, or continued from the last one, is counted a byte at a time.
int fixblock(unsigned char* buf, size_t n, int posi, size_t* first, size_t* last) {
  *first = *last = n;
  auto writebar = [&](size_t at) {
    buf[at] = '|';
    if (*first == n) *first = at;
    *last = at;
  };
  size_t i = 0;
  for (;;) {
    if (posi < 0) {
      i = nextspaceline(buf, i, n);
      if (i == n) return linedone;
      i++;
      posi = linestart;
    }
    if (posi == linestart && n - i >= size_t(barcol)) {
      if (buf[i] == ' ' && memcmp(buf + i, spaces, barcol) == 0) {
        writebar(i + barcol - 1);
        i += barcol;
      }
      posi = linedone;  // a line feed among those 32 bytes is found by nextspaceline
      continue;
    }
    while (i < n && buf[i] == ' ' && posi < barcol) {
      i++;
      posi++;
    }
    if (posi == barcol) {
      writebar(i - 1);
      posi = linedone;
    } else if (i == n) {
      return posi;
    } else if (buf[i] == '\n') {
      i++;
      posi = linestart;
    } else {
      posi = linedone;
    }
  }
}

bool fixlisting(hostfile f, unsigned char* buf, long bufsize) {
  int posi = linestart;
  int64_t off = 0;
  for (;;) {
    long got = hostpread(f, buf, bufsize, off);
    if (got < 0) return false;
    if (got == 0) return true;
    size_t first, last;
    posi = fixblock(buf, size_t(got), posi, &first, &last);
    if (first != size_t(got) &&
        !hostpwrite(f, buf + first, long(last - first + 1), off + int64_t(first)))
      return false;
    off += got;
  }
}
