// A second, deliberately naive account of how the board reads a listing,
// for the tests and the fuzz target to hold the scan against, written from
// the board's own description on its own: the whole listing at once, one
// read of the board's line reader at a time, each line it returns kept
// with the offsets of its bytes, then the kinds, the files and the bars
// over that list.
#ifndef KEZ_FUZZ_LISTINGMODEL_H
#define KEZ_FUZZ_LISTINGMODEL_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace model {

// What the board reads otherwise than an editor shows it, as rule.h's bits.
constexpr uint8_t lfinside = 1, afterz = 2, underlong = 4, readempty = 8;

struct piece {
  std::string bytes;        // as the board's line buffer holds it
  std::vector<size_t> at;   // the file offset of each
  bool linestart = false;   // the read began a line: the file's start or after a CR
  bool bycr = false;        // a CR ended it
  bool empty = false;       // the board hands it back empty: begun at its disk buffer's edge after a read's LF
  bool split = false;       // an LF it dropped stands among its first 32 bytes, all spaces
};

struct result {
  std::vector<unsigned char> out;  // the listing with its bars
  std::vector<size_t> bars;
  uint8_t told = 0;
};

// The board's date test: two bytes a number, each less 48, digits or not.
inline int num(unsigned char a, unsigned char b) { return (int(a) - 48) * 10 + (int(b) - 48); }
inline bool isdate(const std::string& d) {
  if (d == "==-==-==") return true;
  if (d[2] != '-' && d[5] != '-') return false;
  if (d == "00-00-00") return true;
  int m = num(d[0], d[1]), day = num(d[3], d[4]), y = num(d[6], d[7]);
  return m >= 1 && m <= 12 && day >= 1 && day <= 31 && y >= 0 && y <= 99;
}

enum kind { text, cont, file };

// A line's kind from its bytes: its text ends at a NUL.
inline kind kindof(const std::string& bytes) {
  std::string t = bytes.substr(0, bytes.find('\0'));
  if (!t.empty() && t[0] == ' ') return t.find('|') != std::string::npos ? cont : text;
  if (t.size() < 30) return text;
  std::string d = t.substr(23, 8);
  if (d.size() < 8) d += '\0';  // a line of 30: the NUL after it
  for (const char* w : {"ARCH", "CD-ROM", "DELETE", "OFF-LINE"})
    if (d.compare(0, std::string(w).size(), w) == 0) return file;
  return isdate(d) ? file : text;
}

inline result repair(const std::vector<unsigned char>& in) {
  result r;
  r.out = in;
  const size_t n = in.size();
  const size_t edge = 8192;
  std::vector<piece> lines;
  size_t pos = 0, zfrom = n;
  bool linestart = true, ended = false;
  while (pos < n && !ended) {
    piece p;
    p.linestart = linestart;
    if (in[pos] == '\n') {  // each read passes one LF at its start
      p.empty = (pos + 1) % edge == 0;
      pos++;
    }
    bool eof = false;
    for (;;) {
      if (pos >= n) {
        eof = true;
        break;
      }
      const unsigned char b = in[pos];
      if (b == '\n' && pos % edge == 0) {  // the next disk buffer's first byte, mid-read: dropped
        if (p.bytes.size() < 32 && p.bytes.find_first_not_of(' ') == std::string::npos) p.split = true;
        if (!p.bytes.empty()) r.told |= lfinside;
        pos++;
        continue;
      }
      if (b == 0x1a) {
        ended = true;
        zfrom = pos + 1;
        break;
      }
      if (b == '\r') {
        pos++;
        if (pos < n && in[pos] == '\n') pos++;
        p.bycr = true;
        break;
      }
      if (b == '\n') r.told |= lfinside;
      p.bytes += char(b);
      p.at.push_back(pos);
      pos++;
      if (p.bytes.size() == 120) break;
    }
    if ((eof || ended) && p.bytes.empty()) break;
    lines.push_back(p);
    linestart = p.bycr;
  }
  // The files, and the bars, in order: a bar makes its line one of a file's.
  bool infile = false;
  int conts = 0;
  size_t linelen = 0, before = 0;  // the line in progress, and the line before it
  for (size_t i = 0; i < lines.size(); i++) {
    piece& p = lines[i];
    if (p.linestart) before = linelen, linelen = 0;
    linelen += p.bytes.size();
    if (p.empty && !p.bytes.empty()) r.told |= readempty;
    const bool spaces = p.bytes.size() >= 32 && p.bytes.compare(0, 32, std::string(32, ' ')) == 0;
    if (p.linestart && !p.empty && !p.split && spaces) {
      if (i > 0 && before >= 120) r.told |= underlong;
      const size_t lead = p.bytes.find_first_not_of(' ');
      const bool barafter = lead != std::string::npos && p.bytes[lead] == '|';
      const bool whole = i > 0 && lines[i - 1].linestart && lines[i - 1].bycr;
      if (whole && infile && !barafter && conts < 58) {
        p.bytes[31] = '|';
        r.out[p.at[31]] = '|';
        r.bars.push_back(p.at[31]);
      }
    }
    const kind k = p.empty ? text : kindof(p.bytes);
    if (k == file) {
      infile = true;
      conts = 0;
    } else if (k == cont && infile) {
      conts++;
    } else {
      infile = false;
    }
  }
  // After the ^Z, the lines an editor shows: a file's, or 32 spaces and more.
  for (size_t from = zfrom; from < n;) {
    size_t to = from;
    while (to < n && in[to] != '\r' && in[to] != '\n') to++;
    const std::string line(in.begin() + long(from), in.begin() + long(to));
    const bool more = line.find_first_not_of(std::string(" \t\0\x1a", 4)) != std::string::npos;
    const bool spaces = line.compare(0, 32, std::string(32, ' ')) == 0;
    if (more && (spaces || kindof(line) == file)) r.told |= afterz;
    from = to + 1;
  }
  return r;
}

}  // namespace model

#endif
