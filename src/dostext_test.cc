// DOS text reading, called directly.
#include "dostext.h"

#include <cstring>
#include <string>
#include <vector>

#include "testutil.h"

using std::string;
using std::vector;

namespace {

const string fail = "<fails>";

// The lines read whole, with at most n - 1 bytes of each kept, until the
// first failure: each as "text|length|length without trailing spaces".
vector<string> readlines(const string& file, int n) {
  dostext_struct f;
  vector<string> got;
  if (!dosopen(&f, file.c_str())) return {"<cannot open>"};
  vector<char> buf(size_t(n) + 1, 'X');
  int64_t len, text;
  while (dosgetline(&f, buf.data(), n, &len, &text)) {
    got.push_back(string(buf.data()) + "|" + std::to_string(len) + "|" + std::to_string(text));
    if (got.size() > 10000) break;
  }
  got.push_back(fail);
  // Once it has ended, the data stays ended.
  if (dosgetline(&f, buf.data(), n, &len, &text)) got.push_back("<read after the end>");
  dosclose(&f);
  return got;
}

class DosTextTest : public TempDirTest {};

struct DosCase {
  const char* name;
  string bytes;
  int max;
  vector<string> lines;
};

// A line is everything up to its line feed, however long, as the board
// counts its configuration files' lines; CRs are dropped wherever they
// stand, and a Ctrl-Z ends the data.
TEST_F(DosTextTest, LineReading) {
  string a127(127, 'a'), a200(200, 'a');
  const DosCase cases[] = {
      {"lf lines", "ab\ncd\n", 128, {"ab|2|2", "cd|2|2", fail}},
      {"cr lf lines", "ab\r\ncd\r\n", 128, {"ab|2|2", "cd|2|2", fail}},
      {"cr dropped anywhere", "a\rb\r\r\n\rc", 128, {"ab|2|2", "c|1|1", fail}},
      {"last line without lf", "ab\ncd", 128, {"ab|2|2", "cd|2|2", fail}},
      {"ctrl-z ends the data", "ab\ncd\x1a" "ef\n", 128, {"ab|2|2", "cd|2|2", fail}},
      {"ctrl-z at a line start", "ab\n\x1a" "cd\n", 128, {"ab|2|2", fail}},
      {"empty file", "", 128, {fail}},
      {"only crs", "\r\r\r", 128, {fail}},
      {"empty lines", "\n\n", 128, {"|0|0", "|0|0", fail}},
      {"200 characters, one line", a200 + "\nz\n", 128, {a127 + "|200|200", "z|1|1", fail}},
      {"127 characters and the lf", a127 + "\n", 128, {a127 + "|127|127", fail}},
      {"trailing spaces", "ab  \n" + string(150, ' ') + "\n", 128, {"ab  |4|2", string(127, ' ') + "|150|0", fail}},
      {"maximum 2 keeps a byte", "ab\n", 2, {"a|2|2", fail}},
      {"a nul ends the text, not the line", string("a\0b\nc\n", 6), 128, {"a|3|3", "c|1|1", fail}},
  };
  for (const DosCase& c : cases) {
    writefile(path("f"), c.bytes);
    EXPECT_EQ(readlines(path("f"), c.max), c.lines) << c.name;
  }
}

TEST_F(DosTextTest, CrLfAcrossTheBlockBoundary) {
  // The CR is the last byte of the first block read, its LF the first of the next.
  string line(63, 'a');
  string bytes;
  for (int i = 0; i < dosblockmax / 64 - 1; i++) bytes += line + "\n";
  bytes += line + "\r\nz\r\n";
  ASSERT_EQ(bytes[dosblockmax - 1], '\r');
  writefile(path("f"), bytes);
  vector<string> got = readlines(path("f"), 128);
  ASSERT_EQ(got.size(), size_t(dosblockmax / 64 + 2));
  EXPECT_EQ(got[got.size() - 3], line + "|63|63");
  EXPECT_EQ(got[got.size() - 2], "z|1|1");
}

TEST_F(DosTextTest, DirectoryCannotBeOpened) {
  dostext_struct f;
  EXPECT_FALSE(dosopen(&f, dir.c_str()));
  EXPECT_FALSE(dosopen(&f, ""));
}

TEST(TextHelpers, LowercaseAndRtrim) {
  char s[] = "C:\\PCB\\Main.CNF \xC4Z";
  EXPECT_STREQ(lowercase(s), "c:\\pcb\\main.cnf \xC4z");
  struct {
    const char* in;
    const char* out;
  } trims[] = {{"abc   ", "abc"}, {"   ", ""}, {"", ""}, {" a b ", " a b"}, {"a\t", "a\t"}, {"a \t ", "a \t"}};
  for (auto& t : trims) {
    char buf[32];
    strcpy(buf, t.in);
    EXPECT_STREQ(rtrim(buf), t.out) << '"' << t.in << '"';
  }
}

// Reads that fail part way, through the host layer's seam.
class DosTextFaultTest : public TempDirTest {
 protected:
  void TearDown() override {
    hostfaults = {-1, -1, nullptr};
    TempDirTest::TearDown();
  }
};

TEST_F(DosTextFaultTest, LineReadingFailsAndStaysFailed) {
  string line(99, 'a');
  string bytes;
  for (int i = 0; i < 100; i++) bytes += line + "\n";  // 10000 bytes: three reads
  writefile(path("f"), bytes);
  dostext_struct f;
  ASSERT_TRUE(dosopen(&f, path("f").c_str()));
  hostfaults.reads = 1;  // the first block arrives, the second read fails
  char buf[128];
  int64_t len, text;
  int lines = 0;
  while (dosgetline(&f, buf, sizeof buf, &len, &text)) lines++;
  EXPECT_EQ(lines, dosblockmax / 100);  // the line cut by the error is not delivered
  EXPECT_TRUE(f.failed);
  hostfaults.reads = -1;
  EXPECT_FALSE(dosgetline(&f, buf, sizeof buf, &len, &text));
  dosclose(&f);
}

}  // namespace
