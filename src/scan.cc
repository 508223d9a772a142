#include "scan.h"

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

int fixblock(unsigned char* buf, size_t n, int posi, size_t* first, size_t* last) {
  *first = n;
  *last = n;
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
      if (*first == n) *first = i;
      *last = i;
    }
  }
  return posi;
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
