// Second, deliberately naive accounts of the board's line reader and of
// the repair, for the fuzz targets to hold the real code against: the
// whole input at once, cut at the first Ctrl-Z; a line at a time.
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

// The repair told line by line, from the board's own description of a
// listing: a line (its text without a CR before the line feed) is a file's
// first line when its first byte is no space, it holds 30 bytes or more,
// and at byte 23 stands a date (two digits, month 1 to 12, "-", two digits,
// day 1 to 31, "-", two digits; or 00-00-00, or ==-==-==) or ARCH, CD-ROM,
// DELETE or OFF-LINE; a continuation line when its first byte is a space
// and it holds a bar; else text. A line that begins with 32 spaces gets a
// bar over the 32nd when the line before it, as the repair left it, is a
// file's first line or a continuation line in a run that goes back to one,
// and the first byte after its leading spaces is no bar.
inline bool modelfileline(const std::string& t) {
  if (t.size() < 30 || t[0] == ' ') return false;
  auto two = [&](size_t k) { return std::isdigit((unsigned char)t[k]) && std::isdigit((unsigned char)t[k + 1]); };
  if (t.size() >= 31) {
    std::string d = t.substr(23, 8);
    if (d == "00-00-00" || d == "==-==-==") return true;
    if (two(23) && t[25] == '-' && two(26) && t[28] == '-' && two(29)) {
      int m = std::stoi(t.substr(23, 2)), day = std::stoi(t.substr(26, 2));
      if (m >= 1 && m <= 12 && day >= 1 && day <= 31) return true;
    }
  }
  for (const char* w : {"ARCH", "CD-ROM", "DELETE", "OFF-LINE"})
    if (t.compare(23, std::string(w).size(), w) == 0 && t.size() >= 23 + std::string(w).size()) return true;
  return false;
}

inline std::vector<unsigned char> barredlines(std::vector<unsigned char> s) {
  bool infile = false;  // the line before is one of a file's lines
  for (size_t start = 0; start < s.size();) {
    size_t end = start;
    while (end < s.size() && s[end] != '\n') end++;
    std::string line(s.begin() + long(start), s.begin() + long(end));
    size_t lead = 0;
    while (lead < line.size() && line[lead] == ' ') lead++;
    if (lead >= 32 && infile && (lead == line.size() || line[lead] != '|')) line[31] = '|', s[start + 31] = '|';
    std::string text = end < s.size() && !line.empty() && line.back() == '\r' ? line.substr(0, line.size() - 1) : line;
    const bool cont = !text.empty() && text[0] == ' ' && text.find('|') != std::string::npos;
    infile = modelfileline(text) || (cont && infile);
    start = end + 1;
  }
  return s;
}

#define CHECK(cond) \
  do {              \
    if (!(cond)) abort(); \
  } while (0)

#endif
