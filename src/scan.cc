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

// Whether the line after the line feed at i may need a bar: it begins with
// a space and its 32nd byte is one too, or the block ends before telling.
// A repaired line has its bar there, so it is passed over at once.
bool mayneedbar(const unsigned char* buf, size_t i, size_t n) {
  return i + 1 == n || (buf[i + 1] == ' ' && (i + barcol >= n || buf[i + barcol] == ' '));
}

size_t findmemchr(const unsigned char* buf, size_t i, size_t n) {
  for (;;) {
    auto* lf = static_cast<const unsigned char*>(memchr(buf + i, '\n', n - i));
    if (lf == nullptr) return n;
    i = size_t(lf - buf);
    if (mayneedbar(buf, i, n)) return i;
    i++;
  }
}

// The vector searches test mayneedbar's three bytes for 32 line feeds at
// once: each lane compares the bytes at i, i + 1 and i + 32. The last 63
// bytes of a block, where those loads would run past it, go to memchr.
#ifdef KEZ_SSE2
size_t findsse2(const unsigned char* buf, size_t i, size_t n) {
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i sp = _mm_set1_epi8(' ');
  auto at = [&](size_t k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + k)); };
  auto lanes = [&](size_t k) {
    __m128i m = _mm_and_si128(_mm_cmpeq_epi8(at(k), lf), _mm_cmpeq_epi8(at(k + 1), sp));
    return unsigned(_mm_movemask_epi8(_mm_and_si128(m, _mm_cmpeq_epi8(at(k + barcol), sp))));
  };
  for (; i + 2 * barcol <= n; i += 32) {
    unsigned m = lanes(i) | lanes(i + 16) << 16;
    if (m != 0) return i + size_t(__builtin_ctz(m));
  }
  return findmemchr(buf, i, n);
}
#endif

#ifdef KEZ_AVX2
__attribute__((target("avx2"))) size_t findavx2(const unsigned char* buf, size_t i, size_t n) {
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i sp = _mm256_set1_epi8(' ');
  for (; i + 2 * barcol <= n; i += 32) {
    const auto* p = reinterpret_cast<const __m256i*>(buf + i);
    const auto* q = reinterpret_cast<const __m256i*>(buf + i + 1);
    __m256i m = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(p), lf),
                                 _mm256_cmpeq_epi8(_mm256_loadu_si256(q), sp));
    m = _mm256_and_si256(m, _mm256_cmpeq_epi8(_mm256_loadu_si256(p + 1), sp));
    unsigned bits = unsigned(_mm256_movemask_epi8(m));
    if (bits != 0) return i + size_t(__builtin_ctz(bits));
  }
  return findmemchr(buf, i, n);
}
#endif

// The first line feed at or after i whose line may need a bar, or n.
size_t nextspaceline(const unsigned char* buf, size_t i, size_t n) {
  switch (searchkind) {
#ifdef KEZ_AVX2
    case searchavx2: return findavx2(buf, i, n);
#endif
#ifdef KEZ_SSE2
    case searchsse2: return findsse2(buf, i, n);
#endif
    default: return findmemchr(buf, i, n);
  }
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

// A line that may need a bar is decided by one compare of 32 bytes, and the
// others are skipped by nextspaceline. Only a line cut by the end of the
// block, or continued from the last one, is counted a byte at a time.
int fixblock(unsigned char* buf, size_t n, int posi, uint32_t* bars, size_t* nbars) {
  size_t nb = 0;
  auto writebar = [&](size_t at) {
    buf[at] = '|';
    bars[nb++] = uint32_t(at);
  };
  size_t i = 0;
  for (;;) {
    if (posi < 0) {
      i = nextspaceline(buf, i, n);
      if (i == n) break;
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
      break;
    } else if (buf[i] == '\n') {
      i++;
      posi = linestart;
    } else {
      posi = linedone;
    }
  }
  *nbars = nb;
  return posi;
}

bool fixlisting(hostfile f, unsigned char* buf, long bufsize, uint32_t* bars, bool look, int64_t* found) {
  int posi = linestart;
  int64_t off = 0;
  if (found != nullptr) *found = 0;
  for (;;) {
    long got = hostpread(f, buf, bufsize, off);
    if (got < 0) return false;
    if (got == 0) return true;
    size_t nbars;
    posi = fixblock(buf, size_t(got), posi, bars, &nbars);
    if (found != nullptr) *found += int64_t(nbars);
    if (nbars > 0 && !look) {
      if (hostfaults.beforebars != nullptr) hostfaults.beforebars();
      if (!hostputbars(f, off, got, bars, nbars)) return false;
    }
    // A short read is the end of the file as it is now: one more read could
    // only meet bytes appended since, which a run a moment earlier would
    // not have seen either.
    if (got < bufsize) return true;
    off += got;
  }
}
