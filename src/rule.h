// How the board reads a listing, a line at a time, and so where a lost bar
// goes back. The scan, the check each host makes before it stores a bar,
// the DOS host's own copy of that check and the fuzz model all take the
// columns and the kinds of line from here.
//
// The text of a line is its bytes before its line feed, without a CR just
// before that. The board sorts every line into one of three kinds:
// - a file's first line: its first byte is no space, its text holds at
//   least 30 bytes, and at column 24 stands a date MM-DD-YY (month 01 to 12,
//   day 01 to 31, or 00-00-00, or ==-==-==) or the start of one of the words
//   ARCH, CD-ROM, DELETE or OFF-LINE. That is the layout the board writes:
//   the name in columns 1 to 12, the size flush right in column 21, the date
//   in 24 to 31, the description from 34 on;
// - a continuation line: its first byte is a space, and a bar stands
//   anywhere on it;
// - text: every other line, a heading, a rule line, a blank line.
// A file's lines are its first line and the continuation lines right after
// it; a text line ends them.
//
// The repair: a line whose text begins with 32 spaces gets its bar (the
// 32nd space becomes "|") when the line before it, as the repair leaves it,
// is one of a file's lines, and the first byte after all its leading spaces
// is no bar. Such a line then is a continuation line itself. A bar there
// stands in another column already (the board's listing editor puts it
// anywhere from column 2 to 79), and a second one would show.
#ifndef KEZ_RULE_H
#define KEZ_RULE_H

#include <cstddef>
#include <cstring>

constexpr int barcol = 32;          // the column of a continuation line's bar, as the board writes it
constexpr int barat = barcol - 1;   // its offset in the line: 31 spaces stand before it
constexpr int fileminlen = 30;      // bytes of text a file's first line holds at the least
constexpr int datecol = 24;         // where a file's first line has its date
constexpr int dateat = datecol - 1;
constexpr int datelen = 8;          // MM-DD-YY
constexpr int headmax = dateat + datelen;  // 31: the first bytes of a line, which tell a file's first line

// The byte that continues a line and the one that ends it.
constexpr unsigned char barbyte = '|';
constexpr unsigned char lfbyte = '\n';
// Where a line's first byte after its leading spaces is sought past what is
// at hand: none, at the file's end.
constexpr int nextnone = -1;

namespace rule {

// A digit's value, or a value of 10 or more for any other byte.
inline unsigned digit(unsigned char c) { return unsigned(c) - '0'; }

// The 8 bytes at p: MM-DD-YY, 00-00-00 or ==-==-==. The scan asks this of
// the line before every line of 32 spaces, so it takes the fewest tests a
// date that is one passes.
inline bool date(const unsigned char* p) {
  if (p[2] != '-' || p[5] != '-') return false;
  if (p[0] == '=') return p[1] == '=' && p[3] == '=' && p[4] == '=' && p[6] == '=' && p[7] == '=';
  const unsigned m0 = digit(p[0]), m1 = digit(p[1]), d0 = digit(p[3]), d1 = digit(p[4]);
  if (m0 > 9 || m1 > 9 || d0 > 9 || d1 > 9 || digit(p[6]) > 9 || digit(p[7]) > 9) return false;
  const unsigned month = m0 * 10 + m1, day = d0 * 10 + d1;
  if (month == 0 && day == 0) return p[6] == '0' && p[7] == '0';
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// One of the words at p, of the len bytes there.
inline bool word(const unsigned char* p, size_t len) {
  static const char* const words[] = {"ARCH", "CD-ROM", "DELETE", "OFF-LINE"};
  for (const char* w : words) {
    size_t k = 0;
    while (w[k] != '\0' && k < len && p[k] == static_cast<unsigned char>(w[k])) k++;
    if (w[k] == '\0') return true;
  }
  return false;
}

}  // namespace rule

// Whether a line's text (len bytes, of which the first min(len, headmax)
// are at text) is a file's first line.
inline bool filefirstline(const unsigned char* text, size_t len) {
  if (len < size_t(fileminlen) || text[0] == ' ') return false;
  if (len >= size_t(headmax) && rule::date(text + dateat)) return true;
  return rule::word(text + dateat, (len < size_t(headmax) ? len : size_t(headmax)) - dateat);
}

// The length of a line's text, of the raw bytes before its line feed: a CR
// just before the line feed is none of it.
inline size_t textlen(const unsigned char* line, size_t raw) { return raw > 0 && line[raw - 1] == '\r' ? raw - 1 : raw; }

// The last line feed of the n bytes at p, or nullptr: where the line
// before another begins. glibc's and the DOS runtime's search are many
// times a loop's speed.
inline const unsigned char* lastlinefeed(const unsigned char* p, size_t n) {
#if defined(__GLIBC__) || defined(KEZ_DOS)
  return static_cast<const unsigned char*>(memrchr(p, lfbyte, n));
#else
  while (n > 0)
    if (p[--n] == lfbyte) return p + n;
  return nullptr;
#endif
}

// How many of the n bytes at p are spaces before the first that is not:
// where a line's first byte after its leading spaces stands. On a 386 a
// run of spaces is passed four bytes an instruction.
inline size_t leadingspaces(const unsigned char* p, size_t n) {
  size_t k = 0;
#ifdef KEZ_DOS
  size_t words = n / 4;
  if (words > 0) {
    const unsigned char* q = p;
    asm volatile("repe scasl\n\tje 1f\n\tsubl $4, %%edi\n1:"
                 : "+D"(q), "+c"(words)
                 : "a"(0x20202020u)
                 : "cc", "memory");
    k = size_t(q - p);
  }
#endif
  while (k < n && p[k] == ' ') k++;
  return k;
}

// Whether the barcol bytes at p are spaces: where a line may need its bar.
inline bool barcolspaces(const unsigned char* p) {
#ifdef KEZ_DOS
  // Eight compares of four bytes, and the flag of the last one done tells:
  // every candidate of the scan and every bar's check take this.
  size_t words = barcol / 4;
  bool same;
  asm("repe scasl" : "+D"(p), "+c"(words), "=@ccz"(same) : "a"(0x20202020u) : "memory");
  return same;
#else
  static const unsigned char spaces[barcol + 1] = "                                ";
  return memcmp(p, spaces, barcol) == 0;
#endif
}

// The kind of a line of raw bytes before its line feed, of which head holds
// the first (headmax where there are more), with a bar in it or not.
constexpr int textkind = 0;
constexpr int contkind = 1;  // a continuation line: a file's line where the line before it is one
constexpr int filekind = 2;  // a file's first line
inline int linekind(const unsigned char* head, size_t raw, bool bar) {
  const size_t text = raw <= size_t(headmax) ? textlen(head, raw) : raw;
  if (filefirstline(head, text)) return filekind;
  return raw > 0 && head[0] == ' ' && bar ? contkind : textkind;
}

// Whether a line of raw bytes, all of them at hand, is one of a file's
// lines as far as the line itself tells: a file's first line, or a
// continuation line. The check at the store asks it of the line before.
inline bool selfinfile(const unsigned char* line, size_t raw) {
  const bool bar = raw > 0 && line[0] == ' ' && memchr(line, barbyte, raw) != nullptr;
  return linekind(line, raw, bar) != textkind;
}

#endif
