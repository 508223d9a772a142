// The listing repair over bytes in memory and over files, as the board reads
// a listing: in one piece, cut into blocks at every position, against the
// second account of listingmodel.h, and on files.
#include "scan.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>

#include "listingmodel.h"
#include "testutil.h"

using std::string;

namespace {

const string E = "\r\n";  // a listing's line end
string sp(int n) { return string(size_t(n), ' '); }
const string bar31 = sp(31) + "|";  // a repaired line's start

// A file's first line in the board's columns: the name in columns 1 to 12,
// the size flush right in column 21, the date at 24, the description at 34.
string fileline(const string& date = "01-02-93", const string& desc = "A door game") {
  char s[400];
  snprintf(s, sizeof s, "%-12s %8s  %s  %s", "GAME.ZIP", "12345", date.c_str(), desc.c_str());
  return s;
}
const string fl = fileline() + E;
const string rule79 = string(79, '=') + E;
// A line of n bytes before its line end: its text padded with dots.
string oflength(string s, size_t n) {
  s.resize(n, '.');
  return s;
}
// A file's line and n continuation lines with their bars.
string continued(int n) {
  string s = fl;
  for (int i = 0; i < n; i++) s += bar31 + " c" + E;
  return s;
}
// Lines of text up to offset at, so that what follows stands there.
string padto(size_t at) {
  string s;
  while (s.size() + 40 < at) s += "  a line of text between the files" + E;
  return s + string(at - s.size() - 2, '-') + E;
}

struct ScanCase {
  const char* name;
  string in;
  string out;
  uint8_t told;  // what the board reads otherwise than an editor shows it
};

// Each line that begins with 32 spaces, by what stands before it and after
// its spaces, and the board's reader at work on its line ends, its pieces
// of 120 bytes, its ^Z, its NULs and its date test.
const std::vector<ScanCase>& cases() {
  static const std::vector<ScanCase> all = {
      // The kinds of line before.
      {"after a file's first line", fl + sp(32) + "x" + E, fl + bar31 + "x" + E, 0},
      {"after a continuation line", fl + bar31 + " a" + E + sp(32) + "b" + E, fl + bar31 + " a" + E + bar31 + "b" + E, 0},
      {"a chain after a file line", fl + sp(32) + "a" + E + sp(32) + "b" + E + sp(33) + "c" + E,
       fl + bar31 + "a" + E + bar31 + "b" + E + bar31 + " c" + E, 0},
      {"after a heading", "  The Tool Shop" + E + sp(32) + "x" + E, "  The Tool Shop" + E + sp(32) + "x" + E, 0},
      {"after a blank line", fl + E + sp(32) + "x" + E, fl + E + sp(32) + "x" + E, 0},
      {"after spaces and tabs", fl + " \t  \t" + E + sp(32) + "x" + E, fl + " \t  \t" + E + sp(32) + "x" + E, 0},
      {"after a rule line", rule79 + sp(32) + "x" + E, rule79 + sp(32) + "x" + E, 0},
      {"after an include line", "%C:\\PCB\\GEN\\HEAD" + E + sp(32) + "x" + E, "%C:\\PCB\\GEN\\HEAD" + E + sp(32) + "x" + E, 0},
      {"first line: no line before it", sp(33) + E + sp(32) + "x", sp(33) + E + sp(32) + "x", 0},
      {"a two-line centred heading", rule79 + sp(37) + "NIGHT OWL BBS" + E + sp(32) + "Files for the DOS user" + E + E,
       rule79 + sp(37) + "NIGHT OWL BBS" + E + sp(32) + "Files for the DOS user" + E + E, 0},
      {"an indented note without a bar ends the file", fl + sp(4) + "note" + E + sp(32) + "x" + E,
       fl + sp(4) + "note" + E + sp(32) + "x" + E, 0},
      {"a space first and a bar inside continues it", fl + " see | here" + E + sp(32) + "x" + E,
       fl + " see | here" + E + bar31 + "x" + E, 0},
      {"a continuation line after text continues nothing", "  heading" + E + " a | b" + E + sp(32) + "x" + E,
       "  heading" + E + " a | b" + E + sp(32) + "x" + E, 0},
      {"a line of spaces after a file line gets its bar, and the next follows it", fl + sp(40) + E + sp(32) + "x" + E,
       fl + bar31 + sp(8) + E + bar31 + "x" + E, 0},
      // After its leading spaces.
      {"a bar at column 40", fl + sp(39) + "| indented" + E + sp(32) + "y" + E,
       fl + sp(39) + "| indented" + E + bar31 + "y" + E, 0},
      {"a bar at column 33", fl + sp(32) + "|x" + E, fl + sp(32) + "|x" + E, 0},
      {"a bar further on", fl + sp(32) + "A | B" + E, fl + bar31 + "A | B" + E, 0},
      {"a bar after a tab", fl + sp(32) + "\t| x" + E, fl + bar31 + "\t| x" + E, 0},
      {"40 spaces then text", fl + sp(40) + "text" + E, fl + bar31 + sp(8) + "text" + E, 0},
      {"31 spaces then text", fl + sp(31) + "x" + E + sp(32) + "y" + E, fl + sp(31) + "x" + E + sp(32) + "y" + E, 0},
      {"tab first", fl + "\t" + sp(40) + E, fl + "\t" + sp(40) + E, 0},
      {"no line end at the end", fl + sp(32), fl + bar31, 0},
      {"spaces to the end", fl + sp(60), fl + bar31 + sp(28), 0},
      {"empty file", "", "", 0},
      {"already repaired", fl + bar31 + " more" + E + bar31 + E, fl + bar31 + " more" + E + bar31 + E, 0},
      // Line ends, as the board's reader takes them: a CR ends a line, and
      // an LF right after it or right after that is passed over.
      {"LF alone: one line to the board", fileline() + "\n" + sp(32) + "x\n" + sp(32) + "y\n",
       fileline() + "\n" + sp(32) + "x\n" + sp(32) + "y\n", toldlf},
      {"CR alone", fileline() + "\r" + sp(32) + "x\r" + sp(32) + "y\r", fileline() + "\r" + bar31 + "x\r" + bar31 + "y\r", 0},
      {"CR and CR LF mixed", fileline() + "\r" + sp(32) + "x" + E + sp(32) + "y\r",
       fileline() + "\r" + bar31 + "x" + E + bar31 + "y\r", 0},
      {"CR CR LF: an empty line between", fileline() + "\r\r\n" + sp(32) + "x" + E, fileline() + "\r\r\n" + sp(32) + "x" + E, 0},
      {"CR LF LF: one line end", fileline() + "\r\n\n" + sp(32) + "x" + E, fileline() + "\r\n\n" + bar31 + "x" + E, 0},
      {"CR LF LF LF: the third LF starts the line", fileline() + "\r\n\n\n" + sp(32) + "x" + E,
       fileline() + "\r\n\n\n" + sp(32) + "x" + E, toldlf},
      {"LF CR: the LF is the file line's", fileline() + "\n\r" + sp(32) + "x" + E, fileline() + "\n\r" + bar31 + "x" + E,
       toldlf},
      {"a bare CR inside a line ends it", fileline() + " more\r" + sp(32) + "x" + E,
       fileline() + " more\r" + bar31 + "x" + E, 0},
      {"a bare CR in the spaces", fl + sp(10) + "\r" + sp(30) + E, fl + sp(10) + "\r" + sp(30) + E, 0},
      {"a bare LF after the spaces", fl + sp(32) + "ab\ncd" + E + sp(32) + "z" + E,
       fl + bar31 + "ab\ncd" + E + bar31 + "z" + E, toldlf},
      {"a bare LF in the spaces", fl + sp(20) + "\n" + sp(32) + E, fl + sp(20) + "\n" + sp(32) + E, toldlf},
      {"an LF first in the listing is passed over", "\n" + fl + sp(32) + "x" + E, "\n" + fl + bar31 + "x" + E, 0},
      // The first ^Z ends the listing.
      {"^Z at the end", fl + sp(32) + "x" + E + "\x1a", fl + bar31 + "x" + E + "\x1a", 0},
      {"^Z right after the spaces", fl + sp(32) + "\x1a", fl + bar31 + "\x1a", 0},
      {"^Z inside a line", fl + sp(32) + "x\x1ay" + E + sp(32) + "z" + E, fl + bar31 + "x\x1ay" + E + sp(32) + "z" + E,
       toldz},
      {"^Z before an appended listing", fl + "\x1a" + fl + sp(32) + "x" + E, fl + "\x1a" + fl + sp(32) + "x" + E, toldz},
      {"^Z and then only blanks", fl + sp(32) + E + "\x1a" + sp(40) + "\t" + E + string(1, '\0') + "\x1a\n",
       fl + bar31 + E + "\x1a" + sp(40) + "\t" + E + string(1, '\0') + "\x1a\n", 0},
      {"^Z before the spaces", fl + "\x1a" + sp(40) + E, fl + "\x1a" + sp(40) + E, 0},
      // A NUL ends a line's text.
      {"a NUL in a file line's name", "GAME" + string(1, '\0') + fileline().substr(5) + E + sp(32) + "x" + E,
       "GAME" + string(1, '\0') + fileline().substr(5) + E + sp(32) + "x" + E, 0},
      {"a NUL in a file line's description", fileline() + string(1, '\0') + "x" + E + sp(32) + "x" + E,
       fileline() + string(1, '\0') + "x" + E + bar31 + "x" + E, 0},
      {"a NUL before a continuation's bar", fl + " desc" + string(1, '\0') + " | x" + E + sp(32) + "y" + E,
       fl + " desc" + string(1, '\0') + " | x" + E + sp(32) + "y" + E, 0},
      {"a NUL after a continuation's bar", fl + " desc | x" + string(1, '\0') + E + sp(32) + "y" + E,
       fl + " desc | x" + string(1, '\0') + E + bar31 + "y" + E, 0},
      {"a NUL after the spaces", fl + sp(32) + string(1, '\0') + E, fl + bar31 + string(1, '\0') + E, 0},
      // 120 bytes a read: a line of 120 or more comes back in pieces.
      {"a file line of 119 bytes", oflength(fileline(), 119) + E + sp(32) + "x" + E,
       oflength(fileline(), 119) + E + bar31 + "x" + E, 0},
      {"a file line of 120 bytes", oflength(fileline(), 120) + E + sp(32) + "x" + E,
       oflength(fileline(), 120) + E + sp(32) + "x" + E, toldlong},
      {"a file line of 121 bytes", oflength(fileline(), 121) + E + sp(32) + "x" + E,
       oflength(fileline(), 121) + E + sp(32) + "x" + E, toldlong},
      {"a file line of 127 bytes", oflength(fileline(), 127) + E + sp(32) + "x" + E,
       oflength(fileline(), 127) + E + sp(32) + "x" + E, toldlong},
      {"a file line of 128 bytes", oflength(fileline(), 128) + E + sp(32) + "x" + E,
       oflength(fileline(), 128) + E + sp(32) + "x" + E, toldlong},
      {"a continuation line of 119 bytes", fl + oflength(bar31, 119) + E + sp(32) + "x" + E,
       fl + oflength(bar31, 119) + E + bar31 + "x" + E, 0},
      {"a continuation line of 120 bytes", fl + oflength(bar31, 120) + E + sp(32) + "x" + E,
       fl + oflength(bar31, 120) + E + sp(32) + "x" + E, toldlong},
      {"a continuation line of 121 bytes", fl + oflength(bar31, 121) + E + sp(32) + "x" + E,
       fl + oflength(bar31, 121) + E + sp(32) + "x" + E, toldlong},
      {"a line of 32 spaces of 119 bytes, then another", fl + oflength(sp(32), 119) + E + sp(32) + "x" + E,
       fl + oflength(bar31, 119) + E + bar31 + "x" + E, 0},
      {"a line of 32 spaces of 120 bytes, then another", fl + oflength(sp(32), 120) + E + sp(32) + "x" + E,
       fl + oflength(bar31, 120) + E + sp(32) + "x" + E, toldlong},
      {"a line of 32 spaces of 128 bytes, then another", fl + oflength(sp(32), 128) + E + sp(32) + "x" + E,
       fl + oflength(bar31, 128) + E + sp(32) + "x" + E, toldlong},
      {"120 spaces then a bar", fl + sp(120) + "|" + E, fl + bar31 + sp(88) + "|" + E, 0},
      {"a bar only past byte 120", fl + " " + string(125, 'x') + "|" + E + "x" + E,
       fl + " " + string(125, 'x') + "|" + E + "x" + E, 0},
      {"a long text line above spaces", string(130, '=') + E + sp(32) + "x" + E, string(130, '=') + E + sp(32) + "x" + E,
       toldlong},
      // The board's date test: arithmetic, chars signed, no test of digits.
      {"the date a column early", fileline().erase(12, 1) + E + sp(32) + "x" + E,
       fileline().erase(12, 1) + E + sp(32) + "x" + E, 0},
      {"the date a column late", fileline().insert(12, " ") + E + sp(32) + "x" + E,
       fileline().insert(12, " ") + E + sp(32) + "x" + E, 0},
      {"month 13", fileline("13-02-93") + E + sp(32) + "x" + E, fileline("13-02-93") + E + sp(32) + "x" + E, 0},
      {"day 32", fileline("01-32-93") + E + sp(32) + "x" + E, fileline("01-32-93") + E + sp(32) + "x" + E, 0},
      {"day 00", fileline("01-00-93") + E + sp(32) + "x" + E, fileline("01-00-93") + E + sp(32) + "x" + E, 0},
      {"12-31-99", fileline("12-31-99") + E + sp(32) + "x" + E, fileline("12-31-99") + E + bar31 + "x" + E, 0},
      {"a letter for a digit, day 92", fileline("07-2x-94") + E + sp(32) + "x" + E,
       fileline("07-2x-94") + E + sp(32) + "x" + E, 0},
      {"0:-01-93, month 10", fileline("0:-01-93") + E + sp(32) + "x" + E, fileline("0:-01-93") + E + bar31 + "x" + E, 0},
      {"one dash: 01-02 93", fileline("01-02 93") + E + sp(32) + "x" + E, fileline("01-02 93") + E + bar31 + "x" + E, 0},
      {"one dash: 01 02-93", fileline("01 02-93") + E + sp(32) + "x" + E, fileline("01 02-93") + E + bar31 + "x" + E, 0},
      {"no dash", fileline("01/02/93") + E + sp(32) + "x" + E, fileline("01/02/93") + E + sp(32) + "x" + E, 0},
      {"00-00-00", fileline("00-00-00") + E + sp(32) + "x" + E, fileline("00-00-00") + E + bar31 + "x" + E, 0},
      {"00-00-93", fileline("00-00-93") + E + sp(32) + "x" + E, fileline("00-00-93") + E + sp(32) + "x" + E, 0},
      {"==-==-==", fileline("==-==-==") + E + sp(32) + "x" + E, fileline("==-==-==") + E + bar31 + "x" + E, 0},
      {"a byte over 127 in the year: year 48", fileline("01-02-(\xb0") + E + sp(32) + "x" + E,
       fileline("01-02-(\xb0") + E + bar31 + "x" + E, 0},
      {"a byte over 127 in the month: month 10", fileline(")\x80-02-93") + E + sp(32) + "x" + E,
       fileline(")\x80-02-93") + E + bar31 + "x" + E, 0},
      {"two bytes over 127 in the year", fileline("01-02-\x80\x80") + E + sp(32) + "x" + E,
       fileline("01-02-\x80\x80") + E + sp(32) + "x" + E, 0},
      {"year 100", fileline("01-02-9:") + E + sp(32) + "x" + E, fileline("01-02-9:") + E + sp(32) + "x" + E, 0},
      {"ARCH", fileline("ARCH    ") + E + sp(32) + "x" + E, fileline("ARCH    ") + E + bar31 + "x" + E, 0},
      {"ARCHIVED", fileline("ARCHIVED") + E + sp(32) + "x" + E, fileline("ARCHIVED") + E + bar31 + "x" + E, 0},
      {"CD-ROM", fileline("CD-ROM  ") + E + sp(32) + "x" + E, fileline("CD-ROM  ") + E + bar31 + "x" + E, 0},
      {"DELETED", fileline("DELETED ") + E + sp(32) + "x" + E, fileline("DELETED ") + E + bar31 + "x" + E, 0},
      {"OFF-LINE", fileline("OFF-LINE") + E + sp(32) + "x" + E, fileline("OFF-LINE") + E + bar31 + "x" + E, 0},
      {"arch in small letters", fileline("arch    ") + E + sp(32) + "x" + E, fileline("arch    ") + E + sp(32) + "x" + E, 0},
      {"a space first", " " + fileline().substr(1) + E + sp(32) + "x" + E, " " + fileline().substr(1) + E + sp(32) + "x" + E, 0},
      {"a tab first", "\t" + fileline().substr(1) + E + sp(32) + "x" + E, "\t" + fileline().substr(1) + E + bar31 + "x" + E, 0},
      {"ARCH in 30 bytes", fileline("ARCH").substr(0, 30) + E + sp(32) + "x" + E,
       fileline("ARCH").substr(0, 30) + E + bar31 + "x" + E, 0},
      {"ARCH in 29 bytes", fileline("ARCH").substr(0, 29) + E + sp(32) + "x" + E,
       fileline("ARCH").substr(0, 29) + E + sp(32) + "x" + E, 0},
      {"OFF-LINE in 30 bytes: its E is the NUL after them", fileline("OFF-LINE").substr(0, 30) + E + sp(32) + "x" + E,
       fileline("OFF-LINE").substr(0, 30) + E + sp(32) + "x" + E, 0},
      {"30 bytes ending 01-02-9: year 90 - 48 with the NUL", fileline().substr(0, 30) + E + sp(32) + "x" + E,
       fileline().substr(0, 30) + E + bar31 + "x" + E, 0},
      {"30 bytes ending 01-02-4: no year", fileline("01-02-43").substr(0, 30) + E + sp(32) + "x" + E,
       fileline("01-02-43").substr(0, 30) + E + sp(32) + "x" + E, 0},
      {"a date in 31 bytes", fileline().substr(0, 31) + E + sp(32) + "x" + E, fileline().substr(0, 31) + E + bar31 + "x" + E, 0},
      // The board shows 58 continuation lines of a file.
      {"the 58th continuation line", continued(57) + sp(32) + "x" + E, continued(57) + bar31 + "x" + E, 0},
      {"the 59th continuation line", continued(58) + sp(32) + "x" + E, continued(58) + sp(32) + "x" + E, 0},
      // The edges of the board's disk buffer, every 8,192 bytes.
      {"an LF at a disk buffer's edge, inside a file's line, is dropped",
       padto(8192 - 5) + fileline().insert(5, "\n") + E + sp(32) + "x" + E,
       padto(8192 - 5) + fileline().insert(5, "\n") + E + bar31 + "x" + E, toldlf},
      {"a line at a disk buffer's edge after CR LF LF reads empty",
       padto(8192 - 1) + "\n" + fl + sp(32) + "x" + E, padto(8192 - 1) + "\n" + fl + sp(32) + "x" + E, toldlost},
      {"CR LF at a disk buffer's edge", padto(8192) + fl + sp(32) + "x" + E, padto(8192) + fl + bar31 + "x" + E, 0},
  };
  return all;
}

// The board's reader over a whole listing, to its end.
string plain(string s, uint8_t* told = nullptr) {
  scan_struct st;
  scanstart(&st);
  std::vector<uint32_t> bars(barsmax(s.size()));
  size_t nbars;
  fixplain(reinterpret_cast<unsigned char*>(&s[0]), s.size(), &st, bars.data(), &nbars);
  fixend(&st);
  if (st.due) s[size_t(st.dueat)] = '|';
  if (told != nullptr) *told = st.board.told;
  return s;
}

std::vector<unsigned char> bytes(const string& s) { return std::vector<unsigned char>(s.begin(), s.end()); }

TEST(Scan, TheBoardsReader) {
  for (const ScanCase& c : cases()) {
    uint8_t told;
    EXPECT_EQ(plain(c.in, &told), c.out) << c.name;
    EXPECT_EQ(told, c.told) << c.name;
  }
}

// The second account agrees with the table, and so with the reader.
TEST(Scan, TheModelAgrees) {
  for (const ScanCase& c : cases()) {
    const model::result m = model::repair(bytes(c.in));
    EXPECT_EQ(m.out, bytes(c.out)) << c.name;
    EXPECT_EQ(m.told, c.told) << c.name;
  }
}

TEST(Scan, SecondRunChangesNothing) {
  for (const ScanCase& c : cases()) EXPECT_EQ(plain(c.out), c.out) << c.name;
}

// The reader's state, but for the editor's line numbers, which the fast
// scan does not keep.
bool samestate(const board_struct& a, const board_struct& b) {
  return a.off == b.off && a.skip == b.skip && a.linestart == b.linestart && a.lost == b.lost && a.gap == b.gap &&
         a.len == b.len && a.text == b.text && a.lead == b.lead && a.bar == b.bar &&
         memcmp(a.head, b.head, std::min(a.len, uint8_t(headmax))) == 0 && a.infile == b.infile && a.cont == b.cont &&
         a.whole == b.whole && a.longbefore == b.longbefore && a.linelen == b.linelen && a.crat == b.crat &&
         a.crbefore == b.crbefore && a.wait == b.wait && (a.wait == waitnone || a.at == b.at) && a.ended == b.ended &&
         a.told == b.told && (a.len == 0 || a.pieceat == b.pieceat);
}

std::string dump(const board_struct& a) {
  char t[400];
  snprintf(t, sizeof t, "off %lld skip %d ls %d lost %d gap %d len %d text %d lead %d bar %d infile %d cont %d whole %d long %d linelen %u crat %lld crbefore %lld wait %d at %lld ended %d told %d pieceat %lld",
           (long long)a.off, a.skip, a.linestart, a.lost, a.gap, a.len, a.text, a.lead, a.bar, a.infile, a.cont, a.whole,
           a.longbefore, a.linelen, (long long)a.crat, (long long)a.crbefore, a.wait, (long long)a.at, a.ended, a.told,
           (long long)a.pieceat);
  return t;
}

// A listing repaired a block at a time, as fixlisting does: a bar a block
// decides in a block before goes in there.
struct Blocks {
  scan_struct st;
  Blocks() { scanstart(&st); }

  // fixblock over s[at, at + len), checking that the offsets it reports
  // are exactly the bytes it changed in the block, in order, and how far
  // back each one's check reads: to the CR before its line before.
  void block(string& s, size_t at, size_t len) {
    string before = s.substr(at, len);
    std::vector<uint32_t> bars(barsmax(len));
    std::vector<uint16_t> back(bars.size());
    size_t nbars = 0;
    fixblock(reinterpret_cast<unsigned char*>(&s[0]) + at, len, &st, bars.data(), &nbars, back.data());
    ASSERT_LE(nbars, bars.size());
    std::vector<uint32_t> changed;
    for (size_t k = 0; k < len; k++)
      if (s[at + k] != before[k]) changed.push_back(uint32_t(k));
    EXPECT_EQ(std::vector<uint32_t>(bars.begin(), bars.begin() + long(nbars)), changed) << "block at " << at;
    for (size_t k = 0; k < nbars; k++) {
      const size_t b = at + bars[k];
      const size_t cr = s.rfind('\r', b - barcol), before = cr == 0 ? string::npos : s.rfind('\r', cr - 1);
      EXPECT_EQ(back[k], before == string::npos ? b + 1 : b - before) << "bar at " << b;
    }
    if (st.due) s[size_t(st.dueat)] = '|';
  }
  void finish(string& s) {
    fixend(&st);
    if (st.due) s[size_t(st.dueat)] = '|';
  }
};

// Runs a test once with every search this processor has.
template <class F>
void everysearch(F f) {
  int saved = searchkind;
  for (searchkind = searchplain; searchkind <= searchlast(); searchkind++) {
    SCOPED_TRACE("search " + std::to_string(searchkind));
    f();
  }
  searchkind = saved;
}

// fixblock over the input cut in two at every position, the state carried.
TEST(Scan, BlocksCutAnywhere) {
  everysearch([] {
    for (const ScanCase& c : cases()) {
      for (size_t cut = 0; cut <= c.in.size(); cut += c.in.size() > 2000 ? 37 : 1) {
        SCOPED_TRACE(string(c.name) + ", cut at " + std::to_string(cut));
        string s = c.in;
        Blocks b;
        b.block(s, 0, cut);
        b.block(s, cut, s.size() - cut);
        b.finish(s);
        EXPECT_EQ(s, c.out);
        EXPECT_EQ(b.st.board.told, c.told);
      }
    }
  });
}

TEST(Scan, WhereTheBarsWent) {
  string s = fl + sp(32) + E + sp(40) + E + "none" + E;
  const uint32_t at = uint32_t(fl.size());
  uint32_t bars[barsmax(128)];
  uint16_t back[barsmax(128)];
  size_t nbars;
  scan_struct st;
  scanstart(&st);
  fixblock(reinterpret_cast<unsigned char*>(&s[0]), s.size(), &st, bars, &nbars, back);
  ASSERT_EQ(nbars, 2u);
  EXPECT_EQ(bars[0], at + 31);
  EXPECT_EQ(back[0], at + 32);  // to the listing's start: its first line is the line before
  EXPECT_EQ(bars[1], at + 34 + 31);
  EXPECT_EQ(back[1], 34 + 33);  // to the CR of the file's line
  string none = fl + sp(31) + "|" + E;
  scanstart(&st);
  fixblock(reinterpret_cast<unsigned char*>(&none[0]), none.size(), &st, bars, &nbars);
  EXPECT_EQ(nbars, 0u);
}

// The densest block: a bar at offset 0 for the line carried in, then every
// line 32 spaces and a CR, to the 58 continuation lines the board shows.
TEST(Scan, DensestBlock) {
  string head = fileline() + "\r" + sp(31), t = " \r";
  for (int i = 0; i < 99; i++) t += sp(32) + "\r";
  everysearch([&] {
    std::vector<uint32_t> bars(barsmax(t.size()));
    size_t nbars;
    scan_struct st;
    scanstart(&st);
    string h = head, u = t;
    fixblock(reinterpret_cast<unsigned char*>(&h[0]), h.size(), &st, bars.data(), &nbars);
    EXPECT_EQ(nbars, 0u);
    fixblock(reinterpret_cast<unsigned char*>(&u[0]), u.size(), &st, bars.data(), &nbars);
    EXPECT_EQ(nbars, size_t(contmax));
    EXPECT_EQ(bars[0], 0u);
    EXPECT_EQ(bars[contmax - 1], uint32_t(2 + (contmax - 2) * 33 + 31));
  });
}

// The reader's events, for /l: bars, bars where no file is above, a line
// past the 58th, and what the board reads otherwise.
struct Event {
  int what;
  uint8_t told;
  int64_t at, line;
  bool operator==(const Event& o) const { return what == o.what && told == o.told && at == o.at && line == o.line; }
};
std::ostream& operator<<(std::ostream& o, const Event& e) {
  return o << "{" << e.what << ", " << int(e.told) << ", " << e.at << ", line " << e.line << "}";
}

std::vector<Event> events(string s) {
  std::vector<Event> got;
  const boardsink_struct sink = {[](void* ctx, int what, uint8_t told, int64_t at, int64_t line) {
                                   static_cast<std::vector<Event>*>(ctx)->push_back({what, told, at, line});
                                 },
                                 &got};
  scan_struct st;
  scanstart(&st);
  std::vector<uint32_t> bars(barsmax(s.size()));
  size_t n;
  fixplain(reinterpret_cast<unsigned char*>(&s[0]), s.size(), &st, bars.data(), &n, nullptr, &sink);
  fixend(&st, &sink);
  return got;
}

TEST(Scan, WhatTheReaderTells) {
  const string l1 = "  The Tool Shop" + E, l2 = bar31 + " under a heading" + E, l3 = sp(39) + "| at column 40" + E;
  const string a = l1 + l2 + l3 + fl + sp(32) + "x" + E;
  const size_t b = a.size();
  string s = a + fileline() + "\n" + sp(32) + "y" + E;
  for (int i = 0; i < 58; i++) s += bar31 + " c" + E;
  const size_t c = s.size();
  s += sp(32) + "past" + E + oflength("  long", 125) + E;
  const size_t d = s.size();
  s += sp(32) + "under" + E + "\x1a" + fl;
  EXPECT_EQ(events(s), (std::vector<Event>{
                           {eventstray, 0, int64_t(l1.size()) + 31, 2},
                           {eventstray, 0, int64_t(l1.size() + l2.size()) + 39, 3},
                           {eventbar, 0, int64_t(b - 35) + 31, 5},
                           {eventtold, toldlf, int64_t(b), 6},  // and no bar: the spaces after it start no line
                           {eventpast, 0, int64_t(c) + 31, 66},
                           {eventtold, toldlong, int64_t(d), 68},
                           {eventtold, toldz, int64_t(d + 40), 69},
                       }));
}

// The check before a bar is stored: each bar the reader decides asks for
// itself there, in the listing with the bars before it, whether the check
// is given all of it or only the bytes the scan says to read back and two
// after, and then the most it reads; and only where a bar's line still
// asks for it.
TEST(Scan, EachBarAsksForItselfAtTheStore) {
  for (const ScanCase& c : cases()) {
    string s = c.in;
    scan_struct st;
    scanstart(&st);
    std::vector<uint32_t> bars(barsmax(s.size()));
    std::vector<uint16_t> back(bars.size());
    size_t n;
    fixplain(reinterpret_cast<unsigned char*>(&s[0]), s.size(), &st, bars.data(), &n, back.data());
    fixend(&st);
    std::vector<std::pair<size_t, uint16_t>> all;
    for (size_t k = 0; k < n; k++) all.push_back({bars[k], back[k]});
    if (st.due) all.push_back({size_t(st.dueat), st.dueback});
    string w = c.in;
    auto check = [&](size_t from, size_t to, size_t p) {
      return storecheck(reinterpret_cast<const unsigned char*>(w.data()) + from, to - from, int64_t(from), p - from,
                        to == w.size());
    };
    for (const auto& [p, b] : all) {
      SCOPED_TRACE(string(c.name) + ", bar at " + std::to_string(p));
      EXPECT_EQ(check(0, w.size(), p), 1);
      const size_t from = b > p ? 0 : p - b, to = std::min(w.size(), p + 3);
      int r = check(from, to, p);
      if (r == storemore) r = check(p > size_t(storeback) ? p - storeback : 0, std::min(w.size(), p + 1 + storeahead), p);
      EXPECT_EQ(r, 1);
      w[p] = '|';
    }
    EXPECT_EQ(w, c.out);
  }
}

}  // namespace

namespace {

// Random listings of the lines and line ends that matter to the reader: file
// lines good and bad, lines of spaces around the 32nd column, bars, long
// lines, NULs, every kind of line end, ^Z, some laid out as boards lay them
// out (CR LF only, no ^Z), some padded to cross an edge of the board's disk
// buffer.
struct RandomListing {
  std::mt19937_64 rng;
  bool plain = false;  // CR LF only
  explicit RandomListing(uint64_t seed) : rng(seed) {}
  int r(int n) { return int(rng() % uint64_t(n)); }
  string end() {
    if (plain) return r(20) != 0 ? E : "\r";
    static const char* const ends[] = {"\n", "\r", "\r\n\n", "\r\r\n", "\n\r", "\x1a", "", "\r\n\n\n"};
    return r(4) != 0 ? E : ends[r(8)];
  }
  string line() {
    static const char* const dates[] = {"01-02-93", "12-31-99", "00-00-00", "==-==-==", "01-02 93", "0:-01-93",
                                        "13-01-93", "ARCHIVED", "DELETED ", "OFF-LINE", "01-02-(\xb0", "1x-0!-9z"};
    switch (r(10)) {
      case 0:
      case 1:
      case 2: {
        string t = fileline(dates[r(12)], r(3) != 0 ? "A door game" : string(size_t(r(100)), 'd'));
        if (r(8) == 0) t.resize(size_t(r(int(t.size()) + 1)));
        if (r(20) == 0 && !t.empty()) t[size_t(r(int(t.size())))] = '\0';
        return t;
      }
      case 3:
      case 4: return sp(32 + r(3) * r(50)) + (r(4) != 0 ? "more text" : r(2) != 0 ? "|bar" : "");
      case 5: return bar31 + " repaired";
      case 6: return string(size_t(r(200)), 'x');
      case 7: return sp(r(130)) + (r(2) != 0 ? "|" : "");
      case 8: return "  heading";
      default: {
        string t;
        const string odd = plain ? string("|\r\0x", 4) : string("|\r\n\x1a\0x", 6);
        for (int i = r(40); i > 0; i--) t += r(4) != 0 ? ' ' : odd[size_t(r(int(odd.size())))];
        return t;
      }
    }
  }
  string listing() {
    plain = r(2) == 0;
    string s;
    for (int i = 1 + r(r(5) == 0 ? 400 : 30); i > 0; i--) s += line() + end();
    if (r(3) == 0) s = padto(8100 + size_t(r(100))) + s;
    if (r(8) == 0) s = padto(8191) + (r(2) != 0 ? "\n" : "") + s;
    return s;
  }
};

TEST(Scan, FastEqualsPlainEqualsTheModelOnRandomListings) {
  everysearch([] {
    RandomListing gen(20270104);
    for (int round = 0; round < 2000; round++) {
      const string in = gen.listing();
      const model::result m = model::repair(bytes(in));
      uint8_t told;
      const string want = plain(in, &told);
      ASSERT_EQ(bytes(want), m.out) << "round " << round;
      ASSERT_EQ(told, m.told) << "round " << round;
      // Cut into blocks of random sizes, now and then a single byte; the
      // reader cut the same way, the state carried, ends in the same state.
      string got = in, again = in;
      Blocks b;
      scan_struct whole;
      scanstart(&whole);
      for (size_t at = 0; at < got.size();) {
        const size_t len = std::min(got.size() - at, size_t(gen.r(4) == 0 ? 1 : gen.r(gen.r(2) != 0 ? 700 : 9000) + 1));
        b.block(got, at, len);
        std::vector<uint32_t> bars(barsmax(len));
        size_t n;
        fixplain(reinterpret_cast<unsigned char*>(&again[0]) + at, len, &whole, bars.data(), &n);
        if (whole.due) again[size_t(whole.dueat)] = '|';
        ASSERT_TRUE(samestate(b.st.board, whole.board)) << "round " << round << ", after the block at " << at << "\n"
                                                         << dump(b.st.board) << "\n" << dump(whole.board);
        at += len;
      }
      b.finish(got);
      ASSERT_EQ(got, want) << "round " << round;
      ASSERT_EQ(b.st.board.told, told) << "round " << round;
    }
  });
}

TEST(Scan, BlockEdgesAtEveryPlace) {
  everysearch([] {
    // A block that ends anywhere in the spaces, on the CR or LF or right
    // after them, with the line before it long enough for the vector loops.
    for (int lead = 0; lead < 140; lead += 3) {
      const string in = fileline("01-02-93", string(size_t(lead % 80), 'x')) + E + sp(40) + E + sp(32) + E + sp(31) +
                        "|" + E + sp(33) + E + string(size_t(lead), ' ') + "\t" + E + sp(32) + "heading" + E + fl +
                        sp(40) + "|" + E + sp(32) + string(size_t(lead), ' ') + E;
      const string want = plain(in);
      for (size_t cut = 0; cut <= in.size(); cut++) {
        string got = in;
        Blocks b;
        b.block(got, 0, cut);
        b.block(got, cut, got.size() - cut);
        b.finish(got);
        ASSERT_EQ(got, want) << lead << " " << cut;
      }
    }
  });
}

class ListingTest : public TempDirTest {
 protected:
  // Repairs the file through a buffer of bufsize bytes.
  bool fix(const string& name, long bufsize, fixed_struct* got = nullptr) {
    hostfile f = hostopenupdate(path(name).c_str());
    EXPECT_NE(f, hostnofile);
    std::vector<unsigned char> buf(static_cast<size_t>(bufsize));
    std::vector<uint32_t> bars(barsmax(size_t(bufsize)));
    bool ok = fixlisting(f, buf.data(), bufsize, bars.data(), 0, got);
    hostclose(f);
    return ok;
  }
};

TEST_F(ListingTest, EveryBufferSize) {
  string in;
  for (const ScanCase& c : cases())
    if (c.in.find('\x1a') == string::npos) in += c.in + E;  // a ^Z would end them all
  uint8_t told;
  const string out = plain(in, &told);
  for (long size : {1L, 2L, 31L, 32L, 33L, 100L, 512L, 8192L, 24L * 1024, listblockmax}) {
    writefile(path("l"), in);
    fixed_struct got;
    ASSERT_TRUE(fix("l", size, &got));
    EXPECT_TRUE(readfile(path("l")) == out) << "buffer of " << size;
    EXPECT_EQ(got.told, told) << "buffer of " << size;
  }
}

// The line before a bar's line in the block before, at every place a
// block of each host's size can end in it, and lines longer than a block.
TEST_F(ListingTest, TheLineBeforeInTheBlockBefore) {
  for (long size : {512L, 24L * 1024, 128L * 1024}) {
    SCOPED_TRACE("blocks of " + std::to_string(size));
    string in;
    while (in.size() < size_t(size) - 200) in += fl;
    const string tail = fileline("01-02-93", "x" + sp(60)) + E + sp(32) + "one" + E + rule79 + sp(32) + "none" + E;
    for (size_t k = 0; k < 120; k++) in += fl.substr(0, k % fl.size()) + E + tail;
    in += fileline("01-02-93", string(size_t(size) + 77, 'y')) + E + sp(32) + "long" + E;
    in += rule79 + " x |" + string(size_t(size) + 5, ' ') + E + sp(32) + "after no file" + E;
    writefile(path("l"), in);
    ASSERT_TRUE(fix("l", size));
    EXPECT_TRUE(readfile(path("l")) == plain(in));
    EXPECT_NE(plain(in), in);
  }
}

// Listings of real boards, already repaired, as their boards kept them (CR
// LF): the notes' sample, two of a board's, one with a heading of 32
// spaces after a blank line, and the sample board of the board's own
// installer. A run changes no byte of them and finds nothing to tell, and
// with their bars turned back into spaces it gives them back exactly, but
// for a line whose text after its bar begins with a bar itself (a box drawn
// in a description): with its bar lost, that line reads as one whose bar
// stands in column 33, and keeps its spaces. The same listings with LF line
// ends, as a repository may hold them, are one line to the board: told,
// and given no bar.
TEST_F(ListingTest, RealListings) {
  for (const char* name : {"notes-sample.dir", "toolshop-dldir1.dir", "toolshop-dldir13.dir", "pcb1522-basic/GEN/DIR1",
                           "pcb1522-basic/MAIN/PUBLIC", "pcb1522-basic/MAIN/PRIVATE"}) {
    SCOPED_TRACE(name);
    string sample = readfile(string(KEZ_TEST_DATA "/") + name);
    ASSERT_GT(sample.size(), 100u);
    writefile(path("l"), sample);
    fixed_struct got;
    ASSERT_TRUE(fix("l", listblockmax, &got));
    EXPECT_EQ(readfile(path("l")), sample);
    EXPECT_EQ(got.told, 0);
    string broken = sample, want = sample;
    for (size_t at = broken.find("\n" + bar31); at != string::npos; at = broken.find("\n" + bar31, at + 1)) {
      broken[at + 32] = ' ';
      size_t k = at + 33;
      while (k < sample.size() && sample[k] == ' ') k++;
      if (k < sample.size() && sample[k] == '|') want[at + 32] = ' ';
    }
    if (sample.find(bar31) != string::npos) {
      ASSERT_NE(broken, sample);
    }
    for (long size : {33L, 100L, listblockmax}) {
      writefile(path("l"), broken);
      ASSERT_TRUE(fix("l", size));
      EXPECT_EQ(readfile(path("l")), want) << "buffer of " << size;
    }
    string lf = broken;
    lf.erase(std::remove(lf.begin(), lf.end(), '\r'), lf.end());
    writefile(path("l"), lf);
    ASSERT_TRUE(fix("l", listblockmax, &got));
    EXPECT_EQ(readfile(path("l")), lf);
    EXPECT_EQ(got.told & toldlf, toldlf);
  }
}

TEST_F(ListingTest, RandomFilesEqualTheReader) {
  RandomListing gen(7);
  for (int round = 0; round < 200; round++) {
    string in;
    const size_t size = size_t(gen.r(300000));
    while (in.size() < size) in += gen.listing();
    writefile(path("l"), in);
    const long bufsize = round % 3 == 0 ? listblockmax : long(gen.r(5000) + 1);
    fixed_struct got;
    ASSERT_TRUE(fix("l", bufsize, &got));
    uint8_t told;
    const string want = plain(in, &told);
    ASSERT_TRUE(readfile(path("l")) == want) << "round " << round << ", buffer of " << bufsize;
    ASSERT_EQ(got.told, told);
  }
}

// Bars past 2 GiB and 4 GiB, in a sparse file: the holes read as NULs and
// must stay holes, since no block of them needs a bar.
TEST_F(ListingTest, PastFourGiB) {
  const int64_t gib = int64_t(1) << 30;
  const int64_t size = 4 * gib + 4096;
  const int64_t at[] = {2 * gib - 16, 4 * gib - 31, 4 * gib + 1000};  // bars at 2 GiB + 15, 4 GiB, ...
  const string line = E + fl + sp(40) + "x" + E;
  std::error_code ec;
  writefile(path("big"), "");
  std::filesystem::resize_file(path("big"), uintmax_t(size), ec);
  hostfile f = hostopenupdate(path("big").c_str());
  ASSERT_NE(f, hostnofile);
  bool made = !ec;
  for (int64_t a : at) made = made && writeat(path("big"), a - 2 - int64_t(fl.size()), line);
#ifndef _WIN32
  struct stat st;
  made = made && stat(path("big").c_str(), &st) == 0 && st.st_blocks * 512 < 64 * 1024 * 1024;
#endif
  if (!made) {
    hostclose(f);
    GTEST_SKIP() << "no sparse files here";
  }
  std::vector<unsigned char> buf(static_cast<size_t>(listblockmax));
  std::vector<uint32_t> bars(barsmax(listblockmax));
  ASSERT_TRUE(fixlisting(f, buf.data(), listblockmax, bars.data()));
  for (int64_t a : at) {
    char got[45];
    ASSERT_EQ(hostpread(f, got, sizeof got, a - 2), long(sizeof got));
    EXPECT_EQ(string(got, sizeof got), E + bar31 + sp(8) + "x" + E) << "line at " << a;
  }
  hostclose(f);
  EXPECT_EQ(std::filesystem::file_size(path("big")), uintmax_t(size));
#ifndef _WIN32
  ASSERT_EQ(stat(path("big").c_str(), &st), 0);
  EXPECT_LT(st.st_blocks * 512, 64 * 1024 * 1024) << "holes were written";
#endif
}

// The holes of a sparse listing are passed over unread: the NULs they hold
// are bytes of the line they stand in, 120 a read, so neither a line of
// spaces that runs into a hole nor the line after it gets a bar from the
// spaces on the hole's other side, and a file's line before a hole stays
// one.
TEST_F(ListingTest, HolesEndTheirLines) {
  const int64_t kib = 1024;
  struct {
    int64_t at;
    string bytes;
  } data[] = {
      {0, string(size_t(200 * kib) - 20, 'x') + E + fl + sp(19)},  // spaces up to the hole
      {1024 * kib, sp(13) + "x" + E + sp(40) + "y" + E},          // spaces after it
      {1024 * kib + 5000, E + fl + sp(32)},
      {2000 * kib - 7, E + fileline()},                            // a file's line before a hole
      {3000 * kib - 7 - int64_t(fl.size()), E + fl + sp(40) + "z" + E},  // a line across two blocks
  };
  std::error_code ec;
  writefile(path("holes"), "");
  std::filesystem::resize_file(path("holes"), uintmax_t(4096 * kib), ec);
  ASSERT_FALSE(ec);
  for (auto& d : data) ASSERT_TRUE(writeat(path("holes"), d.at, d.bytes));
  string in = readfile(path("holes")), want = plain(in);
  // The look counts what the repair then writes; the store's own check
  // would hide a bar wrongly found after a hole.
  int64_t due = 0;
  for (size_t k = 0; k < in.size(); k++) due += in[k] != want[k];
  EXPECT_EQ(due, 2);
  hostfile f = hostopenread(path("holes").c_str());
  ASSERT_NE(f, hostnofile);
  std::vector<unsigned char> buf(static_cast<size_t>(listblockmax));
  std::vector<uint32_t> bars(barsmax(listblockmax));
  fixed_struct got = {-1, 0, false};
  EXPECT_TRUE(fixlisting(f, buf.data(), listblockmax, bars.data(), fixlook, &got));
  hostclose(f);
  EXPECT_EQ(got.found, due);
  ASSERT_TRUE(fix("holes", listblockmax));
  EXPECT_TRUE(readfile(path("holes")) == want);
}

#ifndef _WIN32
// A bar makes its own page dirty and no other: in a sparse listing with a
// line that needs one every MiB, the holes around them stay holes.
TEST_F(ListingTest, OnlyThePagesWithBarsAreWritten) {
  const int64_t mib = int64_t(1) << 20;
  const int lines = 8;
  const string line = E + fl + sp(40) + "x" + E;
  std::error_code ec;
  writefile(path("sparse"), "");
  std::filesystem::resize_file(path("sparse"), uintmax_t(lines * mib), ec);
  bool made = !ec;
  for (int i = 0; i < lines; i++) made = made && writeat(path("sparse"), i * mib + 1000, line);
  struct stat before, after;
  made = made && stat(path("sparse").c_str(), &before) == 0 && before.st_blocks * 512 < lines * mib / 4;
  if (!made) GTEST_SKIP() << "no sparse files here";
  ASSERT_TRUE(fix("sparse", listblockmax));
  ASSERT_EQ(stat(path("sparse").c_str(), &after), 0);
  const int64_t page = 4096;
  EXPECT_LE((after.st_blocks - before.st_blocks) * 512, lines * page) << "holes were filled";
  for (int i = 0; i < lines; i++) {
    char got[45];
    hostfile f = hostopenread(path("sparse").c_str());
    ASSERT_EQ(hostpread(f, got, sizeof got, i * mib + 1000 + int64_t(fl.size())), long(sizeof got));
    hostclose(f);
    EXPECT_EQ(string(got, sizeof got), E + bar31 + sp(8) + "x" + E);
  }
}
#endif

}  // namespace

namespace {

class ListingFaultTest : public ListingTest {
 protected:
  void TearDown() override {
    hostfaults = {-1, -1, nullptr};
    ListingTest::TearDown();
  }
};

TEST_F(ListingFaultTest, ReadErrorEndsTheScan) {
  string in = fl;
  for (int i = 0; i < 10; i++) in += sp(32) + "x" + E;  // each line's bar due after the one before
  writefile(path("l"), in);
  hostfaults.reads = 2;  // two blocks of 100 bytes, then an error
  EXPECT_FALSE(fix("l", 100));
  string got = readfile(path("l"));
  string want = plain(in).substr(0, 200) + in.substr(200);
  EXPECT_EQ(got, want);
}

TEST_F(ListingFaultTest, WriteErrorEndsTheScan) {
  string in = fl + sp(40) + E + sp(40) + E;
  writefile(path("l"), in);
  hostfaults.writes = 0;
  EXPECT_FALSE(fix("l", 44));
  EXPECT_EQ(readfile(path("l")), in);
}

}  // namespace

namespace {

// Another program at work on the listing at the worst moment: after kez has
// read a block and before it writes the bars.
string otherfile;
int64_t otherat;
string otherbytes;
void otherwrites() { writeat(otherfile, otherat, otherbytes); }
void othertruncates() {
  std::error_code ec;
  std::filesystem::resize_file(otherfile, uintmax_t(otherat), ec);
}

class ConcurrentTest : public ListingFaultTest {};

TEST_F(ConcurrentTest, AnotherProgramsChangeSurvives) {
  // Three lines that need a bar after a file's line, with text between
  // their bars.
  const string line = sp(40) + "text" + E;  // 46 bytes
  const string in = fl + line + line + line;
  const int64_t at = int64_t(fl.size());
  struct {
    int64_t at;
    const char* bytes;
  } changes[] = {
      {at + 40, "X"},       // after the bar's column: the bar is still due
      {at + 46 + 31, "X"},  // the bar's own byte: no bar there, nor in the line after, which follows text now
      {at + 92 + 20, "X"},  // among the spaces
      {at + 36, "|"},       // a bar in column 37 put in meanwhile: none at 32 beside it
      {at + 46 + 36, "|"},  // the same in the second line, whose line before is in view
      {at + 46 + 33, "|"},  // and right after the bytes beside the bar
      {0, " "},             // the file's line made text
      {at + 44, "\n"},      // an LF alone: the line after is this one's
  };
  for (const auto& c : changes) {
    SCOPED_TRACE("changed at " + std::to_string(c.at));
    writefile(path("l"), in);
    otherfile = path("l");
    otherat = c.at;
    otherbytes = c.bytes;
    hostfaults.beforebars = otherwrites;
    ASSERT_TRUE(fix("l", listblockmax));
    // The other program's byte stays, even where a bar was due, and a line
    // that no longer asks for its bar gets none.
    string changed = in;
    changed.replace(size_t(c.at), 1, c.bytes);
    EXPECT_EQ(readfile(path("l")), plain(changed));
  }
}

// The line before a bar's line made text between the read and the bars:
// the check at the store reads it back. With text after the bar's page,
// the bar is written alone, else stored into a mapping.
int64_t blankat;
void blanksthelinebefore() { writeat(otherfile, blankat, " "); }

TEST_F(ConcurrentTest, TheLineBeforeIsCheckedAtTheStore) {
  const string before = string(9000, '-') + E + fileline() + sp(40) + E;
  for (bool alone : {false, true}) {
    for (bool blanked : {false, true}) {
      SCOPED_TRACE(string(alone ? "written alone" : "stored") + (blanked ? ", the line before made text" : ""));
      string in = before + sp(40) + "y" + E;
      if (alone)
        while (in.size() < 16000) in += "  a heading of a text line" + E;
      writefile(path("l"), in);
      otherfile = path("l");
      blankat = 9002;
      hostfaults.beforebars = blanked ? blanksthelinebefore : nullptr;
      ASSERT_TRUE(fix("l", 8192));
      string want = in;
      if (blanked)
        want[9002] = ' ';
      else
        want[before.size() + 31] = '|';
      EXPECT_TRUE(readfile(path("l")) == want);
    }
  }
}

TEST_F(ConcurrentTest, CutShortBeforeTheBars) {
  string in;
  for (int i = 0; in.size() < 123000; i++) in += i % 50 == 0 ? fl : sp(40) + E;  // bars to the end
  for (int64_t cut : {int64_t(0), int64_t(42 * 1000), int64_t(100000)}) {
    SCOPED_TRACE("cut to " + std::to_string(cut));
    writefile(path("l"), in);
    otherfile = path("l");
    otherat = cut;
    hostfaults.beforebars = othertruncates;
    EXPECT_FALSE(fix("l", listblockmax));
    // Never grown back, and what is left is old bytes or bars.
    string got = readfile(path("l"));
    ASSERT_EQ(got.size(), size_t(cut));
    string want = plain(in).substr(0, size_t(cut));
    for (size_t k = 0; k < got.size(); k++)
      ASSERT_TRUE(got[k] == in[k] || got[k] == want[k]) << "byte " << k;
  }
}

}  // namespace

namespace {

// Another program saves the listing in place, every byte moved along by a
// line put in front (the file's length kept), between kez's read of a block
// and its bars. A bar's line may begin in the block before, so the file is
// two blocks long, the change comes before the second block's bars, and
// some of those bars stand within its first 31 bytes.
//
// Whether the bar at b is due by the part of the rule the store checks: its
// line, and the line before it by itself.
bool wantsbar(const string& s, size_t b) {
  return storecheck(reinterpret_cast<const unsigned char*>(s.data()), s.size(), 0, b, true) == 1;
}

int beforebarscalls;
void shiftsatsecondblock() {
  if (++beforebarscalls == 2) writeat(otherfile, 0, otherbytes);
}

TEST_F(ConcurrentTest, ShiftedLinesGetNoBarInTheWrongColumn) {
  const long bs = 4096;
  const string more = sp(40) + "with a table" + E;  // 54 bytes
  // A file's line and two continuation lines end the first block; then
  // lines of both kinds in turn, the first one's bar 21 bytes into the next
  // block.
  string in;
  while (in.size() < size_t(bs)) in += fl;
  in.resize(size_t(bs) - 10 - 2 * more.size() - 2 - fl.size());
  in += E + fl + more + more;
  for (int i = 0; in.size() < size_t(2 * bs); i++) in += i % 3 == 2 ? fl : more;
  in.resize(size_t(2 * bs));
  bool nearstart = false;  // a bar within the second block's first 31 bytes was due
  for (const string& front : {string("X") + E, fileline("12-22-26", "A new door game") + E, more, more + more,
                             sp(39) + E, sp(33), bar31 + E}) {
    SCOPED_TRACE("in front: \"" + front + "\"");
    string shifted = (front + in).substr(0, in.size());
    writefile(path("l"), in);
    otherfile = path("l");
    otherbytes = shifted;
    beforebarscalls = 0;
    hostfaults.beforebars = shiftsatsecondblock;
    ASSERT_TRUE(fix("l", bs));
    // The second block's bars, where the saved file's lines still ask for
    // them; nothing else of what the other program wrote changes.
    string repaired = plain(in), want = shifted;
    for (size_t b = size_t(bs); b < in.size(); b++) {
      if (repaired[b] == in[b] || !wantsbar(want, b)) continue;
      want[b] = '|';
      nearstart = nearstart || b - size_t(bs) < 31;
    }
    EXPECT_EQ(readfile(path("l")), want);
  }
  EXPECT_TRUE(nearstart);
}

}  // namespace
