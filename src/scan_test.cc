// The listing repair over bytes in memory and over files, in one piece and
// cut into blocks at every position.
#include "scan.h"

#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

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

const std::vector<ScanCase>& cases() {
  static const std::vector<ScanCase> all = {
      {"40 spaces then text", sp(40) + "text\n", bar31 + sp(8) + "text\n"},
      {"32 spaces, cr lf, twice", sp(32) + "\r\n" + sp(32) + "x\r\n", bar31 + "\r\n" + bar31 + "x\r\n"},
      {"32 spaces, lf, twice", sp(32) + "\n" + sp(32) + "\n", bar31 + "\n" + bar31 + "\n"},
      {"32 spaces then a bar", sp(32) + "|x\n", sp(31) + "||x\n"},
      {"31 spaces then text", sp(31) + "x\n", sp(31) + "x\n"},
      {"31 spaces then lf", sp(31) + "\n" + sp(31), sp(31) + "\n" + sp(31)},
      {"tab first", "\t" + sp(40) + "\n", "\t" + sp(40) + "\n"},
      {"last line without a line end", "a\n" + sp(32), "a\n" + bar31},
      {"empty file", "", ""},
      {"first line counted too", sp(33), bar31 + " "},
      {"already repaired", bar31 + " more\n" + bar31 + "\n", bar31 + " more\n" + bar31 + "\n"},
      {"rest of the line not examined", sp(72) + "\n", bar31 + sp(40) + "\n"},
      {"ctrl-z is an ordinary byte", "\x1a" + sp(40) + "\n" + sp(40), "\x1a" + sp(40) + "\n" + bar31 + sp(8)},
      {"nul is an ordinary byte", string(1, '\0') + sp(40) + "\n" + sp(32) + string(1, '\0'),
       string(1, '\0') + sp(40) + "\n" + bar31 + string(1, '\0')},
      {"cr inside the spaces", sp(10) + "\r" + sp(30) + "\n", sp(10) + "\r" + sp(30) + "\n"},
      {"text before the spaces", "x" + sp(40) + "\n", "x" + sp(40) + "\n"},
      {"lf inside the spaces", sp(20) + "\n" + sp(32), sp(20) + "\n" + bar31},
      {"crs only", "\r\r\r" + sp(40), "\r\r\r" + sp(40)},
      {"bytes above 0x7f", "\xff" + sp(40) + "\n\xa0" + sp(40), "\xff" + sp(40) + "\n\xa0" + sp(40)},
      {"blank lines between", "\n\n" + sp(32) + "\n\n", "\n\n" + bar31 + "\n\n"},
  };
  return all;
}

string plain(string s) {
  fixplain(reinterpret_cast<unsigned char*>(&s[0]), s.size(), linestart);
  return s;
}

TEST(Scan, PlainRule) {
  for (const ScanCase& c : cases()) EXPECT_EQ(plain(c.in), c.out) << c.name;
}

TEST(Scan, SecondRunChangesNothing) {
  for (const ScanCase& c : cases()) EXPECT_EQ(plain(c.out), c.out) << c.name;
}

// fixblock over the input cut in two at every position, the state carried.
TEST(Scan, BlocksCutAnywhere) {
  for (const ScanCase& c : cases()) {
    for (size_t cut = 0; cut <= c.in.size(); cut++) {
      string s = c.in;
      auto* p = reinterpret_cast<unsigned char*>(&s[0]);
      size_t first, last;
      int posi = fixblock(p, cut, linestart, &first, &last);
      fixblock(p + cut, s.size() - cut, posi, &first, &last);
      EXPECT_EQ(s, c.out) << c.name << ", cut at " << cut;
    }
  }
}

TEST(Scan, WhereTheBarsWent) {
  string s = "x\n" + sp(32) + "\n" + sp(40) + "\nnone\n";
  size_t first, last;
  fixblock(reinterpret_cast<unsigned char*>(&s[0]), s.size(), linestart, &first, &last);
  EXPECT_EQ(first, 2u + 31);
  EXPECT_EQ(last, 2u + 33 + 31);
  string none = "x\n" + sp(31) + "|\n";
  fixblock(reinterpret_cast<unsigned char*>(&none[0]), none.size(), linestart, &first, &last);
  EXPECT_EQ(first, none.size());
}

class ListingTest : public TempDirTest {
 protected:
  // Repairs the file through a buffer of bufsize bytes.
  bool fix(const string& name, long bufsize) {
    int fd = open(path(name).c_str(), O_RDWR);
    EXPECT_GE(fd, 0);
    std::vector<unsigned char> buf(static_cast<size_t>(bufsize));
    bool ok = fixlisting(fd, buf.data(), bufsize);
    close(fd);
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

TEST_F(ListingTest, RealListing) {
  string sample = readfile(KEZ_TEST_DATA "/notes-sample.dir");
  ASSERT_EQ(sample.size(), 772u);
  writefile(path("l"), sample);
  ASSERT_TRUE(fix("l", listblockmax));
  EXPECT_EQ(readfile(path("l")), sample);
  string broken = sample;
  for (size_t at = broken.find(bar31); at != string::npos; at = broken.find(bar31, at))
    broken[at + 31] = ' ';
  ASSERT_NE(broken, sample);
  writefile(path("l"), broken);
  ASSERT_TRUE(fix("l", listblockmax));
  EXPECT_EQ(readfile(path("l")), sample);
}

}  // namespace
