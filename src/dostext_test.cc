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

// The results of line reading with maximum n until the first failure.
vector<string> readlines(const string& file, int n) {
  dostext_struct f;
  vector<string> got;
  if (!dosopen(&f, file.c_str())) return {"<cannot open>"};
  vector<char> buf(size_t(n) + 1, 'X');
  while (dosgets(&f, buf.data(), n)) {
    got.push_back(buf.data());
    if (got.size() > 10000) break;
  }
  got.push_back(fail);
  // Once it has ended, the data stays ended.
  if (dosgets(&f, buf.data(), n)) got.push_back("<read after the end>");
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

TEST_F(DosTextTest, LineReading) {
  string a127(127, 'a'), a200(200, 'a');
  const DosCase cases[] = {
      {"lf lines", "ab\ncd\n", 128, {"ab\n", "cd\n", fail}},
      {"cr lf lines", "ab\r\ncd\r\n", 128, {"ab\n", "cd\n", fail}},
      {"cr dropped anywhere", "a\rb\r\r\n\rc", 128, {"ab\n", "c", fail}},
      {"last line without lf", "ab\ncd", 128, {"ab\n", "cd", fail}},
      {"ctrl-z ends the data", "ab\ncd\x1a" "ef\n", 128, {"ab\n", "cd", fail}},
      {"ctrl-z at a line start", "ab\n\x1a" "cd\n", 128, {"ab\n", fail}},
      {"empty file", "", 128, {fail}},
      {"only crs", "\r\r\r", 128, {fail}},
      {"empty lines", "\n\n", 128, {"\n", "\n", fail}},
      {"200 characters read as two lines", a200 + "\nz\n", 128,
       {a127, string(73, 'a') + "\n", "z\n", fail}},
      {"127 characters then the lf", a127 + "\n", 128, {a127, "\n", fail}},
      {"126 characters and the lf", string(126, 'a') + "\n", 128, {string(126, 'a') + "\n", fail}},
      {"maximum 2 takes a byte", "ab\n", 2, {"a", "b", "\n", fail}},
      {"a nul ends the text, not the line", string("a\0b\nc\n", 6), 128, {"a", "c\n", fail}},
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
  EXPECT_EQ(got[got.size() - 3], line + "\n");
  EXPECT_EQ(got[got.size() - 2], "z\n");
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
  int lines = 0;
  while (dosgets(&f, buf, sizeof buf)) lines++;
  EXPECT_EQ(lines, dosblockmax / 100);  // the line cut by the error is not delivered
  EXPECT_TRUE(f.failed);
  hostfaults.reads = -1;
  EXPECT_FALSE(dosgets(&f, buf, sizeof buf));
  dosclose(&f);
}

}  // namespace
