// A second, deliberately naive account of DOS text reading, for the fuzz
// targets to hold the real code against: the whole input at once, CRs
// removed, cut at the first Ctrl-Z. The listing's is listingmodel.h.
#ifndef KEZ_FUZZ_MODEL_H
#define KEZ_FUZZ_MODEL_H

#include <sys/mman.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

struct dosmodel {
  std::string data;  // what DOS text reading delivers, in order
  size_t pos = 0;

  dosmodel(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n && p[i] != 0x1a; i++)
      if (p[i] != '\r') data += char(p[i]);
  }
  // One whole line, without its line feed, or false at the end.
  bool getline(std::string* line) {
    line->clear();
    if (pos >= data.size()) return false;
    size_t lf = data.find('\n', pos);
    if (lf == std::string::npos) lf = data.size();
    *line = data.substr(pos, lf - pos);
    pos = lf + 1;
    return true;
  }
};

// The input as an open file, for the readers that take one: a file in
// memory, rewritten for each input.
inline int memfile(const uint8_t* data, size_t size) {
  static int fd = memfd_create("kez-fuzz", 0);
  if (fd < 0 || ftruncate(fd, 0) != 0 || (size > 0 && pwrite(fd, data, size, 0) != ssize_t(size)) ||
      lseek(fd, 0, SEEK_SET) != 0)
    abort();
  return fd;
}

#define CHECK(cond) \
  do {              \
    if (!(cond)) abort(); \
  } while (0)

#endif
