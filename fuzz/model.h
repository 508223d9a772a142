// Second, deliberately naive accounts of DOS text reading and of the
// repair, for the fuzz targets to hold the real code against: the whole
// input at once, CRs removed, cut at the first Ctrl-Z; a line at a time.
#ifndef KEZ_FUZZ_MODEL_H
#define KEZ_FUZZ_MODEL_H

#include <sys/mman.h>
#include <unistd.h>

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
  // One line reading with maximum n: the bytes taken, or false.
  bool gets(int n, std::string* line) {
    line->clear();
    while (pos < data.size() && int(line->size()) < n - 1) {
      *line += data[pos++];
      if (line->back() == '\n') break;
    }
    return !line->empty();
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

// The repair told line by line: a line that begins with 32 spaces gets a
// bar over the 32nd when there is a line before it and that line, as the
// repair left it, holds a byte other than a space, a tab or a CR.
inline std::vector<unsigned char> barredlines(std::vector<unsigned char> s) {
  bool before = false;  // the line before holds text
  for (size_t start = 0; start < s.size();) {
    size_t end = start;
    while (end < s.size() && s[end] != '\n') end++;
    bool spaces = end - start >= 32;
    for (size_t k = start; spaces && k < start + 32; k++) spaces = s[k] == ' ';
    if (spaces && before) s[start + 31] = '|';
    before = false;
    for (size_t k = start; k < end; k++) before = before || (s[k] != ' ' && s[k] != '\t' && s[k] != '\r');
    start = end + 1;
  }
  return s;
}

#define CHECK(cond) \
  do {              \
    if (!(cond)) abort(); \
  } while (0)

#endif
