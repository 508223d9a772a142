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

struct ScanCase {
  const char* name;
  string in;
  string out;
};

// A file's line, which the continuation lines after it belong to.
const string fl = "GAME.ZIP   12345  01-02-93  A door game\n";

const std::vector<ScanCase>& cases() {
  static const std::vector<ScanCase> all = {
      {"40 spaces then text", fl + sp(40) + "text\n", fl + bar31 + sp(8) + "text\n"},
      {"32 spaces, cr lf, twice", fl + sp(32) + "\r\n" + sp(32) + "x\r\n", fl + bar31 + "\r\n" + bar31 + "x\r\n"},
      {"32 spaces, lf, twice", fl + sp(32) + "\n" + sp(32) + "\n", fl + bar31 + "\n" + bar31 + "\n"},
      {"32 spaces then a bar", fl + sp(32) + "|x\n", fl + sp(31) + "||x\n"},
      {"31 spaces then text", fl + sp(31) + "x\n", fl + sp(31) + "x\n"},
      {"31 spaces then lf", fl + sp(31) + "\n" + sp(31), fl + sp(31) + "\n" + sp(31)},
      {"tab first", fl + "\t" + sp(40) + "\n", fl + "\t" + sp(40) + "\n"},
      {"last line without a line end", "a\n" + sp(32), "a\n" + bar31},
      {"empty file", "", ""},
      {"first line: no line before it", sp(33) + "\n" + sp(32) + "x", sp(33) + "\n" + sp(32) + "x"},
      {"already repaired", fl + bar31 + " more\n" + bar31 + "\n", fl + bar31 + " more\n" + bar31 + "\n"},
      {"rest of the line not examined", fl + sp(72) + "\n", fl + bar31 + sp(40) + "\n"},
      {"ctrl-z is an ordinary byte", "\x1a" + sp(40) + "\n" + sp(40), "\x1a" + sp(40) + "\n" + bar31 + sp(8)},
      {"nul is an ordinary byte", string(1, '\0') + sp(40) + "\n" + sp(32) + string(1, '\0'),
       string(1, '\0') + sp(40) + "\n" + bar31 + string(1, '\0')},
      {"cr inside the spaces", fl + sp(10) + "\r" + sp(30) + "\n", fl + sp(10) + "\r" + sp(30) + "\n"},
      {"text before the spaces", "x" + sp(40) + "\n", "x" + sp(40) + "\n"},
      {"after a line of spaces: blank", sp(20) + "\n" + sp(32), sp(20) + "\n" + sp(32)},
      {"crs only", "\r\r\r" + sp(40), "\r\r\r" + sp(40)},
      {"bytes above 0x7f", "\xff" + sp(40) + "\n\xa0" + sp(40), "\xff" + sp(40) + "\n\xa0" + sp(40)},
      {"after empty lines", "x\n\n" + sp(32) + "\n\n", "x\n\n" + sp(32) + "\n\n"},
      // A heading centred after a blank line continues no file.
      {"heading after a blank line", "  The Tool Shop\n\n" + sp(32) + "Graph-Clip Art\n" + sp(26) + "2 files\n",
       "  The Tool Shop\n\n" + sp(32) + "Graph-Clip Art\n" + sp(26) + "2 files\n"},
      {"heading after a blank line, cr lf", "  Top\r\n\r\n" + sp(32) + "(empty)\r\n",
       "  Top\r\n\r\n" + sp(32) + "(empty)\r\n"},
      {"heading after spaces, tabs and a cr", fl + " \t  \t\r\n" + sp(32) + "x\n", fl + " \t  \t\r\n" + sp(32) + "x\n"},
      {"a chain after a file line", fl + sp(32) + "a\n" + sp(32) + "b\r\n" + sp(33) + "c\n",
       fl + bar31 + "a\n" + bar31 + "b\r\n" + bar31 + " c\n"},
      {"a line of spaces after a file line gets its bar, and the next follows it",
       fl + sp(40) + "\n" + sp(32) + "x\n", fl + bar31 + sp(8) + "\n" + bar31 + "x\n"},
      {"a line of spaces after a blank line stays blank", fl + "\n" + sp(40) + "\n" + sp(32) + "x\n",
       fl + "\n" + sp(40) + "\n" + sp(32) + "x\n"},
      {"a tab after the text of the line before", "x\t \n" + sp(32) + "y", "x\t \n" + bar31 + "y"},
  };
  return all;
}

string plain(string s) {
  scan_struct st = scanstart;
  fixplain(reinterpret_cast<unsigned char*>(&s[0]), s.size(), &st);
  return s;
}

TEST(Scan, PlainRule) {
  for (const ScanCase& c : cases()) EXPECT_EQ(plain(c.in), c.out) << c.name;
}

TEST(Scan, SecondRunChangesNothing) {
  for (const ScanCase& c : cases()) EXPECT_EQ(plain(c.out), c.out) << c.name;
}

bool operator==(const scan_struct& a, const scan_struct& b) {
  return a.posi == b.posi && a.afterblank == b.afterblank && a.blank == b.blank;
}

// fixblock over s[at, at + len), checking that the offsets it reports are
// exactly the bytes it changed, in order.
void block(string& s, size_t at, size_t len, scan_struct* st) {
  string before = s.substr(at, len);
  std::vector<uint32_t> bars(barsmax(len));
  size_t nbars = 0;
  fixblock(reinterpret_cast<unsigned char*>(&s[0]) + at, len, st, bars.data(), &nbars);
  std::vector<uint32_t> changed;
  for (size_t k = 0; k < len; k++)
    if (s[at + k] != before[k]) changed.push_back(uint32_t(k));
  EXPECT_EQ(std::vector<uint32_t>(bars.begin(), bars.begin() + long(nbars)), changed) << "block at " << at;
}

// Runs a test once with every search this processor has.
template <class F>
void everysearch(F f) {
  int saved = searchkind;
  for (searchkind = searchplain; searchkind <= searchbest(); searchkind++) {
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
        string s = c.in;
        scan_struct st = scanstart;
        block(s, 0, cut, &st);
        block(s, cut, s.size() - cut, &st);
        EXPECT_EQ(s, c.out) << c.name << ", cut at " << cut;
      }
    }
  });
}

TEST(Scan, WhereTheBarsWent) {
  string s = "x\n" + sp(32) + "\n" + sp(40) + "\nnone\n";
  uint32_t bars[barsmax(64)];
  size_t nbars;
  scan_struct st = scanstart;
  fixblock(reinterpret_cast<unsigned char*>(&s[0]), s.size(), &st, bars, &nbars);
  ASSERT_EQ(nbars, 2u);
  EXPECT_EQ(bars[0], 2u + 31);
  EXPECT_EQ(bars[1], 2u + 33 + 31);
  string none = "x\n" + sp(31) + "|\n";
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
  scan_struct st = {barcol - 1, false, true};
  fixblock(reinterpret_cast<unsigned char*>(&t[0]), t.size(), &st, bars, &nbars);
  EXPECT_EQ(nbars, barsmax(t.size()));
  EXPECT_EQ(bars[0], 0u);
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
  for (long size : {1L, 2L, 31L, 32L, 33L, 100L, listblockmax}) {
    writefile(path("l"), in);
    ASSERT_TRUE(fix("l", size));
    EXPECT_EQ(readfile(path("l")), out) << "buffer of " << size;
  }
}

// Listings of real boards, already repaired: the notes' sample (CR LF) and
// two of a board's (LF), one with a heading of 32 spaces after a blank
// line. A run changes no byte of them, and with their bars turned back into
// spaces it gives them back exactly.
TEST_F(ListingTest, RealListings) {
  for (const char* name : {"notes-sample.dir", "toolshop-dldir1.dir", "toolshop-dldir13.dir"}) {
    SCOPED_TRACE(name);
    string sample = readfile(string(KEZ_TEST_DATA "/") + name);
    ASSERT_GT(sample.size(), 700u);
    writefile(path("l"), sample);
    ASSERT_TRUE(fix("l", listblockmax));
    EXPECT_EQ(readfile(path("l")), sample);
    string broken = sample;
    for (size_t at = broken.find("\n" + bar31); at != string::npos; at = broken.find("\n" + bar31, at))
      broken[at + 32] = ' ';
    ASSERT_NE(broken, sample);
    for (long size : {33L, 100L, listblockmax}) {
      writefile(path("l"), broken);
      ASSERT_TRUE(fix("l", size));
      EXPECT_EQ(readfile(path("l")), sample) << "buffer of " << size;
    }
  }
}

}  // namespace

namespace {

// Random listings made of the bytes that matter to the rule, in runs that
// make long space prefixes, many lines and lines longer than a block.
string randomlisting(std::mt19937_64& rng, size_t size) {
  static const char alphabet[] = {' ', ' ', ' ', ' ', '\n', '|', '\r', '\x1a', '\0', 'x', '\t'};
  string s;
  while (s.size() < size) {
    uint64_t r = rng();
    switch (r % 6) {
      case 0: s += sp(int((r >> 8) % 40) + 25); break;  // around the 32nd column
      case 1: s += "\n"; break;
      case 2: s += "\r\n"; break;
      case 3: s += string(size_t((r >> 8) % 300), alphabet[(r >> 20) % sizeof alphabet]); break;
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
      string want = plain(in);
      // Cut into blocks of random sizes, now and then a single byte.
      string got = in;
      scan_struct st = scanstart;
      for (size_t at = 0; at < got.size();) {
        size_t len = std::min(got.size() - at, size_t(rng() % 4 == 0 ? 1 : rng() % 700 + 1));
        block(got, at, len, &st);
        at += len;
      }
      ASSERT_EQ(got, want) << "round " << round;
      scan_struct whole = scanstart;
      fixplain(reinterpret_cast<unsigned char*>(&in[0]), in.size(), &whole);
      ASSERT_TRUE(st == whole) << "round " << round;
    }
  });
}

TEST(Scan, BlockEdgesAtEveryPlace) {
  everysearch([] {
    // A block that ends anywhere in the spaces, on the line feed or right
    // after it, with the line before it long enough for the vector loops.
    for (int lead = 0; lead < 140; lead++) {
      string in = string(size_t(lead), 'x') + "\n" + sp(40) + "\n" + sp(32) + "\n" + sp(31) + "|\n" + sp(33) +
                  "\n" + string(size_t(lead), ' ') + "\t\n" + sp(32) + "heading\n";
      string want = plain(in);
      for (size_t cut = 0; cut <= in.size(); cut++) {
        string got = in;
        scan_struct st = scanstart;
        block(got, 0, cut, &st);
        block(got, cut, got.size() - cut, &st);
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
  const string line = "\n" + sp(40) + "x\n";
  std::error_code ec;
  writefile(path("big"), "");
  std::filesystem::resize_file(path("big"), uintmax_t(size), ec);
  hostfile f = hostopenupdate(path("big").c_str());
  ASSERT_NE(f, hostnofile);
  bool made = !ec;
  for (int64_t a : at) made = made && writeat(path("big"), a - 1, line);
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
// end the line before them, and the line after a hole starts after NULs,
// so neither gets a bar from spaces on the hole's other side.
TEST_F(ListingTest, HolesEndTheirLines) {
  const int64_t kib = 1024;
  struct {
    int64_t at;
    string bytes;
  } data[] = {
      {0, string(size_t(200 * kib) - 20, 'x') + "\n" + sp(19)},  // spaces up to the hole
      {1024 * kib, sp(13) + "x\n" + sp(40) + "y\n"},            // spaces after it
      {1024 * kib + 5000, "\n" + sp(32)},
      {3000 * kib - 7, "\n" + sp(40) + "z\n"},                  // a line across two blocks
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
  const string line = "\n" + sp(40) + "x\n";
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
    ASSERT_EQ(hostpread(f, got, sizeof got, i * mib + 1000), long(sizeof got));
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
  string line = sp(40) + "x\n";  // 42 bytes, each line's bar due after the one before
  string in;
  for (int i = 0; i < 10; i++) in += line;
  writefile(path("l"), in);
  hostfaults.reads = 2;  // two blocks of 100 bytes, then an error
  EXPECT_FALSE(fix("l", 100));
  string got = readfile(path("l"));
  string want = plain(in.substr(0, 200)) + in.substr(200);
  EXPECT_EQ(got, want);
}

TEST_F(ListingFaultTest, WriteErrorEndsTheScan) {
  string in = "x\n" + sp(40) + "\n" + sp(40) + "\n";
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
  // Three lines that need a bar, with text between their bars.
  string line = sp(40) + "text\n";  // 45 bytes
  string in = line + line + line;
  for (int64_t at : {int64_t(40), int64_t(45 + 31), int64_t(90 + 20)}) {
    SCOPED_TRACE("changed at " + std::to_string(at));
    writefile(path("l"), in);
    otherfile = path("l");
    otherat = at;
    otherbytes = "X";
    hostfaults.beforebars = otherwrites;
    ASSERT_TRUE(fix("l", listblockmax));
    // The other program's byte stays, even where a bar was due, and a line
    // it no longer begins with 32 spaces gets no bar.
    string changed = in;
    changed[size_t(at)] = 'X';
    EXPECT_EQ(readfile(path("l")), plain(changed));
  }
}

// The line before a bar's line made blank, or left with its one byte of
// text far back, between the read and the bars: the check at the store
// reads back past its window for it. Its line of 9,000 spaces starts a
// block and more before the bar; with text after the bar's page, the bar
// is written alone, else stored into a mapping.
int64_t blankat;
void blanksthelinebefore() { writeat(otherfile, blankat, " "); }

TEST_F(ConcurrentTest, TheLineBeforeIsCheckedAtTheStore) {
  const string before = "X" + sp(9000) + "\r\n";
  for (bool alone : {false, true}) {
    for (bool blanked : {false, true}) {
      SCOPED_TRACE(string(alone ? "written alone" : "stored") + (blanked ? ", the line before blanked" : ""));
      string in = before + sp(40) + "y\n";
      if (alone)
        while (in.size() < 16000) in += "FILE.ZIP  A door game\n";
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
  string line = sp(40) + "\n";
  string in;
  for (int i = 0; i < 3000; i++) in += line;  // 123000 bytes, bars to the end
  in[0] = 'x';                                 // after a file's line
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
bool wantsbar(const string& s, size_t b) {
  if (b < 32 || s[b - 32] != '\n') return false;
  for (size_t k = b - 31; k <= b; k++)
    if (s[k] != ' ') return false;
  for (size_t k = b - 32; k > 0 && s[k - 1] != '\n'; k--)
    if (!blankbyte(static_cast<unsigned char>(s[k - 1]))) return true;
  return false;
}

int beforebarscalls;
void shiftsatsecondblock() {
  if (++beforebarscalls == 2) writeat(otherfile, 0, otherbytes);
}

TEST_F(ConcurrentTest, ShiftedLinesGetNoBarInTheWrongColumn) {
  const long bs = 4096;
  const string more = sp(40) + "with a table\n";  // 53 bytes
  // Two continuation lines end the first block, the second one's bar 21
  // bytes into the next block; then three lines of every kind in turn.
  string in;
  while (in.size() < size_t(bs) - 10 - 2 * more.size()) in += "FILE.ZIP  A door game\n";
  in.resize(size_t(bs) - 10 - 2 * more.size() - 1);
  in += "\n" + more + more;
  for (int i = 0; in.size() < size_t(2 * bs); i++) in += i % 3 == 2 ? "FILE.ZIP  A door game\n" : more;
  in.resize(size_t(2 * bs));
  bool nearstart = false;  // a bar within the second block's first 31 bytes was due
  for (const string& front : {string("X\n"), string("NEW.ZIP   1234  12-22-26  A new door game\n"), more, sp(39) + "\n",
                             sp(33)}) {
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
