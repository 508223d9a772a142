// Writes SIZE bytes of repeatable noise for a seed, of one kind:
//   bytes  any byte
//   text   the bytes configuration files are made of, and the ones that
//          trouble them: CR, LF, Ctrl-Z, NUL, spaces, backslashes
//   line   like text, but never a line feed
//
//   noise SEED SIZE KIND
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);  // bytes, not text with CR LF
#endif
  if (argc != 4) {
    fprintf(stderr, "usage: noise SEED SIZE bytes|text|line\n");
    return 2;
  }
  uint64_t seed = strtoull(argv[1], nullptr, 10) * 0x9e3779b97f4a7c15u + 1;
  long long size = atoll(argv[2]);
  const char* kind = argv[3];
  static const char text[] = "\r\n\n\n\x1a  \\\\::ABCDEFcnames.dat/|\t01239";
  const size_t textlen = sizeof text - 1;  // NULs come one in 64, below
  for (long long i = 0; i < size; i++) {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    int c;
    if (strcmp(kind, "bytes") == 0) {
      c = int(seed >> 24) & 0xff;
    } else {
      c = (seed >> 24) % 64 == 0 ? 0 : text[(seed >> 32) % textlen];
      if (strcmp(kind, "line") == 0 && c == '\n') c = ' ';
    }
    putchar(c);
  }
  return 0;
}
