// The listing repair over bytes in memory and over files, in one piece and
// cut into blocks at every position.
#include "scan.h"

#include <string>
#include <vector>
#include <random>
#include <algorithm>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>

#include "testutil.h"

using std::string;

namespace {

string sp(int n) { return string(size_t(n), ' '); }
const string bar31 = sp(31) + "|";  // a repaired line's start

// A file's first line in the board's columns: the name in columns 1 to 12,
// the size flush right in column 21, the date at 24, the description at 34.
string fileline(const string& date = "01-02-93", const string& desc = "A door game") {
  char s[160];
  snprintf(s, sizeof s, "%-12s %8s  %s  %s", "GAME.ZIP", "12345", date.c_str(), desc.c_str());
  return s;
}
const string fl = fileline() + "\n";
const string rule79 = string(79, '=') + "\n";

struct ScanCase {
  const char* name;
  string in;
  string out;
};

// Each line that begins with 32 spaces, by what stands before it and after
// its spaces.
const std::vector<ScanCase>& cases() {
  static const std::vector<ScanCase> all = {
      // The kinds of line before.
      {"after a file's first line", fl + sp(32) + "x\n", fl + bar31 + "x\n"},
      {"after a continuation line", fl + bar31 + " a\n" + sp(32) + "b\n", fl + bar31 + " a\n" + bar31 + "b\n"},
      {"a chain after a file line", fl + sp(32) + "a\n" + sp(32) + "b\r\n" + sp(33) + "c\n",
       fl + bar31 + "a\n" + bar31 + "b\r\n" + bar31 + " c\n"},
      {"after a heading", "  The Tool Shop\n" + sp(32) + "x\n", "  The Tool Shop\n" + sp(32) + "x\n"},
      {"after a blank line", fl + "\n" + sp(32) + "x\n", fl + "\n" + sp(32) + "x\n"},
      {"after spaces, tabs and a cr", fl + " \t  \t\r\n" + sp(32) + "x\n", fl + " \t  \t\r\n" + sp(32) + "x\n"},
      {"after a rule line", rule79 + sp(32) + "x\n", rule79 + sp(32) + "x\n"},
      {"after an include line", "%C:\\PCB\\GEN\\HEAD\n" + sp(32) + "x\n", "%C:\\PCB\\GEN\\HEAD\n" + sp(32) + "x\n"},
      {"first line: no line before it", sp(33) + "\n" + sp(32) + "x", sp(33) + "\n" + sp(32) + "x"},
      {"a two-line centred heading", rule79 + sp(37) + "NIGHT OWL BBS\n" + sp(32) + "Files for the DOS user\n\n",
       rule79 + sp(37) + "NIGHT OWL BBS\n" + sp(32) + "Files for the DOS user\n\n"},
      {"a heading after a blank line", "  Top\r\n\r\n" + sp(34) + "THE BBS\r\n" + sp(33) + "File areas\r\n",
       "  Top\r\n\r\n" + sp(34) + "THE BBS\r\n" + sp(33) + "File areas\r\n"},
      {"an indented note without a bar ends the file", fl + sp(4) + "note\n" + sp(32) + "x\n",
       fl + sp(4) + "note\n" + sp(32) + "x\n"},
      {"a space first and a bar inside continues it", fl + " see | here\n" + sp(32) + "x\n",
       fl + " see | here\n" + bar31 + "x\n"},
      {"a continuation line after text continues nothing", "  heading\n a | b\n" + sp(32) + "x\n",
       "  heading\n a | b\n" + sp(32) + "x\n"},
      {"a line of spaces after a file line gets its bar, and the next follows it",
       fl + sp(40) + "\n" + sp(32) + "x\n", fl + bar31 + sp(8) + "\n" + bar31 + "x\n"},
      // After its leading spaces.
      {"a bar at column 40", fl + sp(39) + "| indented\n" + sp(32) + "y\n", fl + sp(39) + "| indented\n" + bar31 + "y\n"},
      {"a bar at column 33", fl + sp(32) + "|x\n", fl + sp(32) + "|x\n"},
      {"a bar further on", fl + sp(32) + "A | B\n", fl + bar31 + "A | B\n"},
      {"a bar after a tab", fl + sp(32) + "\t| x\n", fl + bar31 + "\t| x\n"},
      {"40 spaces then text", fl + sp(40) + "text\n", fl + bar31 + sp(8) + "text\n"},
      {"32 spaces, cr lf, twice", fl + sp(32) + "\r\n" + sp(32) + "x\r\n", fl + bar31 + "\r\n" + bar31 + "x\r\n"},
      {"32 spaces, lf, twice", fl + sp(32) + "\n" + sp(32) + "\n", fl + bar31 + "\n" + bar31 + "\n"},
      {"31 spaces then text", fl + sp(31) + "x\n" + sp(32) + "y\n", fl + sp(31) + "x\n" + sp(32) + "y\n"},
      {"tab first", fl + "\t" + sp(40) + "\n", fl + "\t" + sp(40) + "\n"},
      {"last line without a line end", fl + sp(32), fl + bar31},
      {"last line of spaces without a line end", fl + sp(60), fl + bar31 + sp(28)},
      {"empty file", "", ""},
      {"already repaired", fl + bar31 + " more\n" + bar31 + "\n", fl + bar31 + " more\n" + bar31 + "\n"},
      {"cr inside the spaces", fl + sp(10) + "\r" + sp(30) + "\n", fl + sp(10) + "\r" + sp(30) + "\n"},
      {"ctrl-z and nul are ordinary bytes", fl + "\x1a" + sp(40) + "\n" + sp(32) + string(1, '\0'),
       fl + "\x1a" + sp(40) + "\n" + sp(32) + string(1, '\0')},
      // What makes a file's first line.
      {"the date a column early", fileline().erase(12, 1) + "\n" + sp(32) + "x\n",
       fileline().erase(12, 1) + "\n" + sp(32) + "x\n"},
      {"the date a column late", fileline().insert(12, " ") + "\n" + sp(32) + "x\n",
       fileline().insert(12, " ") + "\n" + sp(32) + "x\n"},
      {"month 13", fileline("13-02-93") + "\n" + sp(32) + "x\n", fileline("13-02-93") + "\n" + sp(32) + "x\n"},
      {"day 32", fileline("01-32-93") + "\n" + sp(32) + "x\n", fileline("01-32-93") + "\n" + sp(32) + "x\n"},
      {"day 00", fileline("01-00-93") + "\n" + sp(32) + "x\n", fileline("01-00-93") + "\n" + sp(32) + "x\n"},
      {"month 12, day 31", fileline("12-31-99") + "\n" + sp(32) + "x\n", fileline("12-31-99") + "\n" + bar31 + "x\n"},
      {"07-29-94", fileline("07-29-94") + "\n" + sp(32) + "x\n", fileline("07-29-94") + "\n" + bar31 + "x\n"},
      {"a letter for a digit", fileline("07-2x-94") + "\n" + sp(32) + "x\n", fileline("07-2x-94") + "\n" + sp(32) + "x\n"},
      {"00-00-00", fileline("00-00-00") + "\n" + sp(32) + "x\n", fileline("00-00-00") + "\n" + bar31 + "x\n"},
      {"00-00-93", fileline("00-00-93") + "\n" + sp(32) + "x\n", fileline("00-00-93") + "\n" + sp(32) + "x\n"},
      {"==-==-==", fileline("==-==-==") + "\n" + sp(32) + "x\n", fileline("==-==-==") + "\n" + bar31 + "x\n"},
      {"a slash for a dash", fileline("01/02/93") + "\n" + sp(32) + "x\n", fileline("01/02/93") + "\n" + sp(32) + "x\n"},
      {"ARCH", fileline("ARCH    ") + "\n" + sp(32) + "x\n", fileline("ARCH    ") + "\n" + bar31 + "x\n"},
      {"ARCHIVED", fileline("ARCHIVED") + "\n" + sp(32) + "x\n", fileline("ARCHIVED") + "\n" + bar31 + "x\n"},
      {"CD-ROM", fileline("CD-ROM  ") + "\n" + sp(32) + "x\n", fileline("CD-ROM  ") + "\n" + bar31 + "x\n"},
      {"DELETED", fileline("DELETED ") + "\n" + sp(32) + "x\n", fileline("DELETED ") + "\n" + bar31 + "x\n"},
      {"OFF-LINE", fileline("OFF-LINE") + "\n" + sp(32) + "x\n", fileline("OFF-LINE") + "\n" + bar31 + "x\n"},
      {"arch in small letters", fileline("arch    ") + "\n" + sp(32) + "x\n",
       fileline("arch    ") + "\n" + sp(32) + "x\n"},
      {"a space first", " " + fileline().substr(1) + "\n" + sp(32) + "x\n", " " + fileline().substr(1) + "\n" + sp(32) + "x\n"},
      {"a tab first", "\t" + fileline().substr(1) + "\n" + sp(32) + "x\n", "\t" + fileline().substr(1) + "\n" + bar31 + "x\n"},
      // ARCH ends at byte 27: 30 bytes of text hold it, 29 do not.
      {"ARCH in 30 bytes", fileline("ARCH").substr(0, 30) + "\n" + sp(32) + "x\n",
       fileline("ARCH").substr(0, 30) + "\n" + bar31 + "x\n"},
      {"ARCH in 29 bytes", fileline("ARCH").substr(0, 29) + "\n" + sp(32) + "x\n",
       fileline("ARCH").substr(0, 29) + "\n" + sp(32) + "x\n"},
      {"ARCH in 29 bytes and a cr", fileline("ARCH").substr(0, 29) + "\r\n" + sp(32) + "x\n",
       fileline("ARCH").substr(0, 29) + "\r\n" + sp(32) + "x\n"},
      {"ARCH in 30 bytes and a cr", fileline("ARCH").substr(0, 30) + "\r\n" + sp(32) + "x\r\n",
       fileline("ARCH").substr(0, 30) + "\r\n" + bar31 + "x\r\n"},
      {"a date needs 31 bytes", fileline().substr(0, 30) + "\n" + sp(32) + "x\n",
       fileline().substr(0, 30) + "\n" + sp(32) + "x\n"},
      {"a date in 31 bytes", fileline().substr(0, 31) + "\n" + sp(32) + "x\n",
       fileline().substr(0, 31) + "\n" + bar31 + "x\n"},
      {"a date in 31 bytes and a cr", fileline().substr(0, 31) + "\r\n" + sp(32) + "x\n",
       fileline().substr(0, 31) + "\r\n" + bar31 + "x\n"},
      {"a date cut by a cr", fileline().substr(0, 30) + "\r\n" + sp(32) + "x\n",
       fileline().substr(0, 30) + "\r\n" + sp(32) + "x\n"},
  };
  return all;
}

// The plain rule over a whole listing, up to its end, where nothing follows
// the leading spaces of a bar left pending.
string plain(string s) {
  scan_struct st = scanstart;
  fixplain(reinterpret_cast<unsigned char*>(&s[0]), s.size(), &st);
  if (st.pending) s[st.pendingat] = '|';
  return s;
}

TEST(Scan, PlainRule) {
  for (const ScanCase& c : cases()) EXPECT_EQ(plain(c.in), c.out) << c.name;
}

TEST(Scan, SecondRunChangesNothing) {
  for (const ScanCase& c : cases()) EXPECT_EQ(plain(c.out), c.out) << c.name;
}

bool operator==(const scan_struct& a, const scan_struct& b) {
  return a.infile == b.infile && a.posi == b.posi && a.len == b.len && a.bar == b.bar && a.pending == b.pending &&
         a.linebefore == b.linebefore && memcmp(a.head, b.head, std::min(a.len, uint32_t(headmax))) == 0;
}

// A listing repaired a block at a time, as fixlisting does: a bar a block
// leaves pending goes in where a later block tells it due, or at the end.
struct Blocks {
  scan_struct st = scanstart;
  size_t pendingat = 0;  // in the whole listing

  // fixblock over s[at, at + len), checking that the offsets it reports
  // are exactly the bytes it changed in the block, in order.
  void block(string& s, size_t at, size_t len) {
    string before = s.substr(at, len);
    std::vector<uint32_t> bars(barsmax(len));
    std::vector<uint16_t> lines(bars.size());
    size_t nbars = 0;
    fixblock(reinterpret_cast<unsigned char*>(&s[0]) + at, len, &st, bars.data(), &nbars, lines.data());
    ASSERT_LE(nbars, bars.size());
    std::vector<uint32_t> changed;
    for (size_t k = 0; k < len; k++)
      if (s[at + k] != before[k]) changed.push_back(uint32_t(k));
    EXPECT_EQ(std::vector<uint32_t>(bars.begin(), bars.begin() + long(nbars)), changed) << "block at " << at;
    // Each bar's line before, by its length.
    for (size_t k = 0; k < nbars; k++) {
      const size_t lf = at + bars[k] - barcol, start = s.rfind('\n', lf - 1);
      EXPECT_EQ(lines[k], std::min<size_t>(lf - (start == string::npos ? 0 : start + 1), UINT16_MAX));
    }
    if (st.due) s[pendingat] = '|';
    if (st.pending && st.pendingat != earlier) pendingat = at + st.pendingat;
  }
  void finish(string& s) {
    if (st.pending) s[pendingat] = '|';
    st.pending = false;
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
      for (size_t cut = 0; cut <= c.in.size(); cut++) {
        SCOPED_TRACE(string(c.name) + ", cut at " + std::to_string(cut));
        string s = c.in;
        Blocks b;
        b.block(s, 0, cut);
        b.block(s, cut, s.size() - cut);
        b.finish(s);
        EXPECT_EQ(s, c.out);
      }
    }
  });
}

TEST(Scan, WhereTheBarsWent) {
  string s = fl + sp(32) + "\n" + sp(40) + "\nnone\n";
  const uint32_t at = uint32_t(fl.size());
  uint32_t bars[barsmax(128)];
  size_t nbars;
  scan_struct st = scanstart;
  fixblock(reinterpret_cast<unsigned char*>(&s[0]), s.size(), &st, bars, &nbars);
  ASSERT_EQ(nbars, 2u);
  EXPECT_EQ(bars[0], at + 31);
  EXPECT_EQ(bars[1], at + 33 + 31);
  string none = fl + sp(31) + "|\n";
  st = scanstart;
  fixblock(reinterpret_cast<unsigned char*>(&none[0]), none.size(), &st, bars, &nbars);
  EXPECT_EQ(nbars, 0u);
}

// The densest block: a bar at offset 0 for the line carried in, then every
// line 32 spaces and a line feed. It fills barsmax exactly.
TEST(Scan, DensestBlockFitsBarsmax) {
  string t = " \n";
  for (int i = 0; i < 99; i++) t += sp(32) + "\n";
  uint32_t bars[barsmax(2 + 99 * 33)];
  size_t nbars;
  scan_struct st = scanstart;
  st.infile = true, st.posi = barcol - 1, st.len = barcol - 1;
  memset(st.head, ' ', sizeof st.head);
  fixblock(reinterpret_cast<unsigned char*>(&t[0]), t.size(), &st, bars, &nbars);
  EXPECT_EQ(nbars, barsmax(t.size()));
  EXPECT_EQ(bars[0], 0u);
}

// /l: the bars where the board sees no file, told in order, and only
// those: a bar right after the leading spaces of a line that no file's
// line comes before.
TEST(Scan, StrayBars) {
  const string l1 = "  The Tool Shop\n", l2 = bar31 + " under a heading\n", l3 = sp(39) + "| at column 40\n";
  const string in = l1 + l2 + l3 + rule79 + bar31 + "\n" + fl + bar31 + " a file's\n  x | y\n";
  string s = in;
  std::vector<size_t> strays;
  scan_struct st = scanstart;
  fixplain(reinterpret_cast<unsigned char*>(&s[0]), s.size(), &st,
           [](size_t at, void* ctx) { static_cast<std::vector<size_t>*>(ctx)->push_back(at); }, &strays);
  EXPECT_EQ(s, in);
  const size_t a = l1.size(), b = a + l2.size(), c = b + l3.size() + rule79.size();
  EXPECT_EQ(strays, (std::vector<size_t>{a + 31, b + 39, c + 31}));
}

class ListingTest : public TempDirTest {
 protected:
  // Repairs the file through a buffer of bufsize bytes.
  bool fix(const string& name, long bufsize) {
    hostfile f = hostopenupdate(path(name).c_str());
    EXPECT_NE(f, hostnofile);
    std::vector<unsigned char> buf(static_cast<size_t>(bufsize));
    std::vector<uint32_t> bars(barsmax(size_t(bufsize)));
    bool ok = fixlisting(f, buf.data(), bufsize, bars.data());
    hostclose(f);
    return ok;
  }
};

TEST_F(ListingTest, EveryBufferSize) {
  string in, out;
  for (const ScanCase& c : cases()) {
    in += c.in + "\n";
    out += c.out + "\n";
  }
  for (long size : {1L, 2L, 31L, 32L, 33L, 100L, 512L, 24L * 1024, listblockmax}) {
    writefile(path("l"), in);
    ASSERT_TRUE(fix("l", size));
    EXPECT_EQ(readfile(path("l")), out) << "buffer of " << size;
  }
}

// The line before a bar's line in the block before, at every place a
// block of each host's size can end in it, and lines longer than a block.
TEST_F(ListingTest, TheLineBeforeInTheBlockBefore) {
  for (long size : {512L, 24L * 1024, 128L * 1024}) {
    SCOPED_TRACE("blocks of " + std::to_string(size));
    string in;
    while (in.size() < size_t(size) - 200) in += fl;
    const string tail = fileline("01-02-93", "x" + sp(300)) + "\n" + sp(32) + "one\n" + rule79 + sp(32) + "none\n";
    for (size_t k = 0; k < 120; k++) in += fl.substr(0, k % fl.size()) + "\n" + tail;
    in += fileline("01-02-93", string(size_t(size) + 77, 'y')) + "\n" + sp(32) + "long\n";
    in += rule79 + " x |" + string(size_t(size) + 5, ' ') + "\n" + sp(32) + "after no file\n";
    writefile(path("l"), in);
    ASSERT_TRUE(fix("l", size));
    EXPECT_TRUE(readfile(path("l")) == plain(in));
    EXPECT_NE(plain(in), in);
  }
}

// Listings of real boards, already repaired: the notes' sample (CR LF), two
// of a board's (LF), one with a heading of 32 spaces after a blank line,
// and the sample board of the board's own installer (CR LF). A run changes
// no byte of them, and with their bars turned back into spaces it gives
// them back exactly, but for a line whose text after its bar begins with a
// bar itself (a box drawn in a description): with its bar lost, that line
// reads as one whose bar stands in column 33, and keeps its spaces.
TEST_F(ListingTest, RealListings) {
  for (const char* name : {"notes-sample.dir", "toolshop-dldir1.dir", "toolshop-dldir13.dir", "pcb1522-basic/GEN/DIR1",
                           "pcb1522-basic/MAIN/PUBLIC", "pcb1522-basic/MAIN/PRIVATE"}) {
    SCOPED_TRACE(name);
    string sample = readfile(string(KEZ_TEST_DATA "/") + name);
    ASSERT_GT(sample.size(), 100u);
    writefile(path("l"), sample);
    ASSERT_TRUE(fix("l", listblockmax));
    EXPECT_EQ(readfile(path("l")), sample);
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
  }
}

}  // namespace

namespace {

// Random listings made of the bytes and lines that matter to the rule, in
// runs that make long space prefixes, file lines good and bad, many lines
// and lines longer than a block.
string randomlisting(std::mt19937_64& rng, size_t size) {
  static const char alphabet[] = {' ', ' ', ' ', ' ', '\n', '|', '\r', '\x1a', '\0', 'x', '\t', '-', '1'};
  static const char* const dates[] = {"01-02-93", "12-31-99", "13-01-93", "00-00-00", "==-==-==", "ARCH    ",
                                      "OFF-LIN ", "DELETE  ", "1-02-933", "09-9-993"};
  string s;
  while (s.size() < size) {
    uint64_t r = rng();
    switch (r % 9) {
      case 0: s += sp(int((r >> 8) % 40) + 25); break;  // around the 32nd column
      case 1: s += "\n"; break;
      case 2: s += "\r\n"; break;
      case 3: s += string(size_t((r >> 8) % 300), alphabet[(r >> 20) % sizeof alphabet]); break;
      case 4:
      case 5: s += "\n" + fileline(dates[(r >> 8) % 10]).substr(0, size_t((r >> 16) % 50)); break;
      case 6: s += "\n" + bar31; break;
      default: s += alphabet[(r >> 8) % sizeof alphabet]; break;
    }
  }
  s.resize(size);
  return s;
}

TEST(Scan, FastEqualsPlainOnRandomListings) {
  everysearch([] {
    std::mt19937_64 rng(20261222);
    for (int round = 0; round < 3000; round++) {
      string in = randomlisting(rng, size_t(rng() % 4000));
      // Cut into blocks of random sizes, now and then a single byte.
      string got = in;
      Blocks b;
      for (size_t at = 0; at < got.size();) {
        size_t len = std::min(got.size() - at, size_t(rng() % 4 == 0 ? 1 : rng() % 700 + 1));
        b.block(got, at, len);
        at += len;
      }
      // The plain rule cut the same way, the state carried.
      scan_struct whole = scanstart;
      string want = in;
      fixplain(reinterpret_cast<unsigned char*>(&want[0]), want.size(), &whole);
      ASSERT_TRUE(b.st == whole) << "round " << round;
      b.finish(got);
      ASSERT_EQ(got, plain(in)) << "round " << round;
    }
  });
}

TEST(Scan, BlockEdgesAtEveryPlace) {
  everysearch([] {
    // A block that ends anywhere in the spaces, on the line feed or right
    // after it, with the line before it long enough for the vector loops.
    for (int lead = 0; lead < 140; lead++) {
      string in = fileline("01-02-93", string(size_t(lead), 'x')) + "\n" + sp(40) + "\n" + sp(32) + "\n" + sp(31) +
                  "|\n" + sp(33) + "\n" + string(size_t(lead), ' ') + "\t\n" + sp(32) + "heading\n" + fl + sp(40) +
                  "|\n" + sp(32) + string(size_t(lead), ' ') + "\n";
      string want = plain(in);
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

TEST_F(ListingTest, RandomFilesEqualThePlainRule) {
  std::mt19937_64 rng(7);
  for (int round = 0; round < 200; round++) {
    string in = randomlisting(rng, size_t(rng() % 300000));
    writefile(path("l"), in);
    long size = round % 3 == 0 ? listblockmax : long(rng() % 5000 + 1);
    ASSERT_TRUE(fix("l", size));
    string got = readfile(path("l"));
    ASSERT_EQ(got.size(), in.size());
    ASSERT_TRUE(got == plain(in)) << "round " << round << ", buffer of " << size;
  }
}

// Bars past 2 GiB and 4 GiB, in a sparse file: the holes read as NULs and
// must stay holes, since no block of them needs a bar.
TEST_F(ListingTest, PastFourGiB) {
  const int64_t gib = int64_t(1) << 30;
  const int64_t size = 4 * gib + 4096;
  const int64_t at[] = {2 * gib - 16, 4 * gib - 31, 4 * gib + 1000};  // bars at 2 GiB + 15, 4 GiB, ...
  const string line = "\n" + fl + sp(40) + "x\n";
  std::error_code ec;
  writefile(path("big"), "");
  std::filesystem::resize_file(path("big"), uintmax_t(size), ec);
  hostfile f = hostopenupdate(path("big").c_str());
  ASSERT_NE(f, hostnofile);
  bool made = !ec;
  for (int64_t a : at) made = made && writeat(path("big"), a - 1 - int64_t(fl.size()), line);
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
    char got[43];
    ASSERT_EQ(hostpread(f, got, sizeof got, a - 1), long(sizeof got));
    EXPECT_EQ(string(got, sizeof got), "\n" + bar31 + sp(8) + "x\n") << "line at " << a;
  }
  hostclose(f);
  EXPECT_EQ(std::filesystem::file_size(path("big")), uintmax_t(size));
#ifndef _WIN32
  ASSERT_EQ(stat(path("big").c_str(), &st), 0);
  EXPECT_LT(st.st_blocks * 512, 64 * 1024 * 1024) << "holes were written";
#endif
}

// The holes of a sparse listing are passed over unread: the NULs they hold
// are text of the line they stand in, so neither a line of spaces that runs
// into a hole nor the line after it gets a bar from the spaces on the
// hole's other side, and a file's line before a hole stays one.
TEST_F(ListingTest, HolesEndTheirLines) {
  const int64_t kib = 1024;
  struct {
    int64_t at;
    string bytes;
  } data[] = {
      {0, string(size_t(200 * kib) - 20, 'x') + "\n" + fl + sp(19)},  // spaces up to the hole
      {1024 * kib, sp(13) + "x\n" + sp(40) + "y\n"},                 // spaces after it
      {1024 * kib + 5000, "\n" + fl + sp(32)},
      {2000 * kib - 7, "\n" + fileline()},                            // a file's line before a hole
      {3000 * kib - 7 - int64_t(fl.size()), "\n" + fl + sp(40) + "z\n"},  // a line across two blocks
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
  hostfile f = hostopenread(path("holes").c_str());
  ASSERT_NE(f, hostnofile);
  std::vector<unsigned char> buf(static_cast<size_t>(listblockmax));
  std::vector<uint32_t> bars(barsmax(listblockmax));
  int64_t found = -1;
  EXPECT_TRUE(fixlisting(f, buf.data(), listblockmax, bars.data(), true, &found));
  hostclose(f);
  EXPECT_EQ(found, due);
  ASSERT_TRUE(fix("holes", listblockmax));
  EXPECT_TRUE(readfile(path("holes")) == want);
}

#ifndef _WIN32
// A bar makes its own page dirty and no other: in a sparse listing with a
// line that needs one every MiB, the holes around them stay holes.
TEST_F(ListingTest, OnlyThePagesWithBarsAreWritten) {
  const int64_t mib = int64_t(1) << 20;
  const int lines = 8;
  const string line = "\n" + fl + sp(40) + "x\n";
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
    char got[43];
    hostfile f = hostopenread(path("sparse").c_str());
    ASSERT_EQ(hostpread(f, got, sizeof got, i * mib + 1000 + int64_t(fl.size())), long(sizeof got));
    hostclose(f);
    EXPECT_EQ(string(got, sizeof got), "\n" + bar31 + sp(8) + "x\n");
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
  for (int i = 0; i < 10; i++) in += sp(32) + "x\n";  // each line's bar due after the one before
  writefile(path("l"), in);
  hostfaults.reads = 2;  // two blocks of 100 bytes, then an error
  EXPECT_FALSE(fix("l", 100));
  string got = readfile(path("l"));
  string want = plain(in).substr(0, 200) + in.substr(200);
  EXPECT_EQ(got, want);
}

TEST_F(ListingFaultTest, WriteErrorEndsTheScan) {
  string in = fl + sp(40) + "\n" + sp(40) + "\n";
  writefile(path("l"), in);
  hostfaults.writes = 0;
  EXPECT_FALSE(fix("l", 43));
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
  const string line = sp(40) + "text\n";  // 45 bytes
  const string in = fl + line + line + line;
  const int64_t at = int64_t(fl.size());
  struct {
    int64_t at;
    const char* bytes;
  } changes[] = {
      {at + 40, "X"},        // after the bar's column: the bar is still due
      {at + 45 + 31, "X"},   // the bar's own byte: no bar there, nor in the line after, which follows text now
      {at + 90 + 20, "X"},   // among the spaces
      {at + 36, "|"},        // a bar in column 37 put in meanwhile: none at 32 beside it
      {0, " "},              // the file's line made text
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

// The line before a bar's line made text between the read and the bars,
// its first byte far back: the check at the store reads back past its
// window for it. Its line of 9,000 spaces starts a block and more before
// the bar; with text after the bar's page, the bar is written alone, else
// stored into a mapping.
int64_t blankat;
void blanksthelinebefore() { writeat(otherfile, blankat, " "); }

TEST_F(ConcurrentTest, TheLineBeforeIsCheckedAtTheStore) {
  const string before = fileline() + sp(9000) + "\r\n";
  for (bool alone : {false, true}) {
    for (bool blanked : {false, true}) {
      SCOPED_TRACE(string(alone ? "written alone" : "stored") + (blanked ? ", the line before made text" : ""));
      string in = before + sp(40) + "y\n";
      if (alone)
        while (in.size() < 16000) in += "  a heading of a text line\n";
      writefile(path("l"), in);
      otherfile = path("l");
      blankat = 0;
      hostfaults.beforebars = blanked ? blanksthelinebefore : nullptr;
      ASSERT_TRUE(fix("l", 8192));
      string want = in;
      if (blanked)
        want[0] = ' ';
      else
        want[before.size() + 31] = '|';
      EXPECT_TRUE(readfile(path("l")) == want);
    }
  }
}

TEST_F(ConcurrentTest, CutShortBeforeTheBars) {
  string in = fl;
  while (in.size() < 123000) in += sp(40) + "\n";  // bars to the end
  for (int64_t cut : {int64_t(0), int64_t(41 * 1000), int64_t(100000)}) {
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
// line, and the line before it.
bool wantsbar(const string& s, size_t b) {
  if (b < 32 || s[b - 32] != '\n') return false;
  for (size_t k = b - 31; k <= b; k++)
    if (s[k] != ' ') return false;
  size_t k = b + 1;
  while (k < s.size() && s[k] == ' ') k++;
  if (k < s.size() && s[k] == '|') return false;
  size_t start = b - 32;
  while (start > 0 && s[start - 1] != '\n') start--;
  const string line = s.substr(start, b - 32 - start);
  return linekind(reinterpret_cast<const unsigned char*>(line.data()), line.size(), line.find('|') != string::npos) !=
         textkind;
}

int beforebarscalls;
void shiftsatsecondblock() {
  if (++beforebarscalls == 2) writeat(otherfile, 0, otherbytes);
}

TEST_F(ConcurrentTest, ShiftedLinesGetNoBarInTheWrongColumn) {
  const long bs = 4096;
  const string more = sp(40) + "with a table\n";  // 53 bytes
  // A file's line and two continuation lines end the first block; then
  // lines of both kinds in turn, the first one's bar 21 bytes into the next
  // block.
  string in;
  while (in.size() < size_t(bs)) in += fl;
  in.resize(size_t(bs) - 10 - 2 * more.size() - 1 - fl.size());
  in += "\n" + fl + more + more;
  for (int i = 0; in.size() < size_t(2 * bs); i++) in += i % 3 == 2 ? fl : more;
  in.resize(size_t(2 * bs));
  bool nearstart = false;  // a bar within the second block's first 31 bytes was due
  for (const string& front : {string("X\n"), fileline("12-22-26", "A new door game") + "\n", more, more + more,
                             sp(39) + "\n", sp(33), bar31 + "\n"}) {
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
