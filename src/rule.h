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

inline bool digit(unsigned char c) { return c >= '0' && c <= '9'; }
inline int twodigits(const unsigned char* p) { return (p[0] - '0') * 10 + (p[1] - '0'); }

// The 8 bytes at p: MM-DD-YY, 00-00-00 or ==-==-==.
inline bool date(const unsigned char* p) {
  bool eq = true;
  for (int k = 0; k < datelen; k++) eq = eq && (k == 2 || k == 5 ? p[k] == '-' : p[k] == '=');
  if (eq) return true;
  if (p[2] != '-' || p[5] != '-') return false;
  static const int digits[] = {0, 1, 3, 4, 6, 7};
  for (int k : digits)
    if (!digit(p[k])) return false;
  const int month = twodigits(p), day = twodigits(p + 3);
  if (month == 0 && day == 0 && p[6] == '0' && p[7] == '0') return true;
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

// The kind of a line of raw bytes before its line feed, of which head holds
// the first (headmax where there are more), with a bar in it or not.
constexpr int textline = 0;
constexpr int contline = 1;  // a continuation line: a file's line where the line before it is one
constexpr int fileline = 2;  // a file's first line
inline int linekind(const unsigned char* head, size_t raw, bool bar) {
  const size_t text = raw <= size_t(headmax) ? textlen(head, raw) : raw;
  if (filefirstline(head, text)) return fileline;
  return raw > 0 && head[0] == ' ' && bar ? contline : textline;
}

#endif
