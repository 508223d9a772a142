// A second, deliberately naive account of the board's line reader of the
// configuration files, for the fuzz targets to hold the real code against:
// the whole input at once, cut at the first Ctrl-Z. The listing's is
// listingmodel.h.
#ifndef KEZ_FUZZ_MODEL_H
#define KEZ_FUZZ_MODEL_H

#include <sys/mman.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// The board's reading of a configuration file: an LF first in a read is
// passed over; a line is the bytes up to a CR, at most size - 1 of them,
// and the CR and one LF right after it are passed over.
struct dosmodel {
  std::string data;  // the file up to its first Ctrl-Z
  size_t pos = 0, size;

  dosmodel(const uint8_t* p, size_t n, size_t linesize = 2048) : size(linesize) {
    for (size_t i = 0; i < n && p[i] != 0x1a; i++) data += char(p[i]);
  }
  // One line, without its CR, or false at the end.
  bool getline(std::string* line) {
    line->clear();
    if (pos < data.size() && data[pos] == '\n') pos++;
    size_t cr = data.find('\r', pos);
    size_t end = cr == std::string::npos ? data.size() : cr;
    if (end - pos > size - 1) end = pos + size - 1, cr = std::string::npos;
    if (pos == data.size()) return false;
    *line = data.substr(pos, end - pos);
    pos = end;
    if (cr != std::string::npos) {
      pos++;
      if (pos < data.size() && data[pos] == '\n') pos++;
    }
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
