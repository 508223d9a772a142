// Writes a listing of about the given size to standard output, the same
// bytes every time: file lines, and continuation lines of which about one in
// three lines needs its bar back, with CR LF line ends, as boards keep them.
//
//   mklisting MEGABYTES > listing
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
  if (argc != 2) {
    fprintf(stderr, "usage: mklisting MEGABYTES\n");
    return 2;
  }
  const int64_t want = int64_t(atof(argv[1]) * 1000 * 1000);
  static const char* const words[] = {"Disk", "utility", "for", "the", "BBS", "sysop", "ZMODEM", "door",
                                      "game", "VGA", "ANSI", "shareware", "upload", "fast", "new", "v2.1"};
  uint64_t seed = 0x9e3779b97f4a7c15u;
  auto next = [&seed] {  // xorshift64: repeatable everywhere
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
  };
  static char out[1 << 16];
  int64_t written = 0;
  int n = 0;
  while (written < want) {
    char line[160];
    int len = 0;
    uint64_t r = next();
    if (r % 1000 < 345) {  // a continuation line that lost its bar
      len = snprintf(line, sizeof line, "%32s", "");
    } else {
      len = snprintf(line, sizeof line, "FILE%04u.ZIP %8u  %02u-%02u-9%u  ", unsigned(r % 10000),
                     unsigned(r >> 20) % 9999999, unsigned(r >> 8) % 12 + 1, unsigned(r >> 12) % 28 + 1,
                     unsigned(r >> 16) % 10);
    }
    for (int w = int(r >> 40) % 5 + 3; w > 0; w--) {
      const char* word = words[next() % 16];
      size_t wl = strlen(word);
      line[len++] = ' ';
      memcpy(line + len, word, wl);
      len += int(wl);
    }
    line[len++] = '\r';
    line[len++] = '\n';
    if (n + len > int(sizeof out)) {
      fwrite(out, 1, size_t(n), stdout);
      n = 0;
    }
    memcpy(out + n, line, size_t(len));
    n += len;
    written += len;
  }
  fwrite(out, 1, size_t(n), stdout);
  return 0;
}
