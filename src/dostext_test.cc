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

// The lines read, with at most n - 1 bytes of each kept, until the first
// failure: each as "text|length|text length", then the offset of the
// Ctrl-Z that ended the data, -1 for none.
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
  got.push_back(fail + std::to_string(f.ctrlz));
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

// The board's line reader: a CR ends a line and an LF right after it is
// passed over, and so is an LF first in a read; a bare LF is a byte of its
// line; 2,047 bytes a read at most; the first Ctrl-Z ends the data; a NUL
// ends a line's text, not the line.
TEST_F(DosTextTest, LineReading) {
  const string a127(127, 'a'), z = fail + "-1";
  const DosCase cases[] = {
      {"cr lf lines", "ab\r\ncd\r\n", 128, {"ab|2|2", "cd|2|2", z}},
      {"cr alone", "ab\rcd\r", 128, {"ab|2|2", "cd|2|2", z}},
      {"a bare lf stays in the line", "ab\ncd\r\n", 128, {"ab\ncd|5|5", z}},
      {"lf lines are one line", "ab\ncd\n", 128, {"ab\ncd\n|6|6", z}},
      {"an lf first is passed over", "\nab\r\n", 128, {"ab|2|2", z}},
      {"cr lf lf is one line end", "ab\r\n\ncd\r\n", 128, {"ab|2|2", "cd|2|2", z}},
      {"cr lf lf lf: the third lf stays", "ab\r\n\n\ncd\r\n", 128, {"ab|2|2", "\ncd|3|3", z}},
      {"cr cr lf: a line, then an empty one", "ab\r\r\ncd\r\n", 128, {"ab|2|2", "|0|0", "cd|2|2", z}},
      {"a bare cr inside a line ends it", "ab\rcd\r\n", 128, {"ab|2|2", "cd|2|2", z}},
      {"last line without a line end", "ab\r\ncd", 128, {"ab|2|2", "cd|2|2", z}},
      {"2,046 characters", string(2046, 'a') + "\r\nz\r\n", 128, {a127 + "|2046|2046", "z|1|1", z}},
      {"2,047 characters: one read, then an empty line", string(2047, 'a') + "\r\nz\r\n", 128,
       {a127 + "|2047|2047", "|0|0", "z|1|1", z}},
      {"2,048 characters: two lines", string(2048, 'a') + "\r\nz\r\n", 128,
       {a127 + "|2047|2047", "a|1|1", "z|1|1", z}},
      {"an lf after a piece cut at the size is passed over", string(2047, 'a') + "\nz\r\n", 128,
       {a127 + "|2047|2047", "z|1|1", z}},
      {"ctrl-z ends the data", "ab\r\ncd\x1a" "ef\r\n", 128, {"ab|2|2", "cd|2|2", fail + "6"}},
      {"ctrl-z at a line start", "ab\r\n\x1a" "cd\r\n", 128, {"ab|2|2", fail + "4"}},
      {"empty file", "", 128, {z}},
      {"only crs", "\r\r\r", 128, {"|0|0", "|0|0", "|0|0", z}},
      {"trailing spaces", "ab  \r\n" + string(150, ' ') + "\r\n", 128, {"ab  |4|2", string(127, ' ') + "|150|0", z}},
      {"maximum 2 keeps a byte", "ab\r\n", 2, {"a|2|2", z}},
      {"a nul ends the text, not the line", string("a\0b \r\nc\r\n", 8), 128, {"a|4|1", "c|1|1", z}},
  };
  for (const DosCase& c : cases) {
    writefile(path("f"), c.bytes);
    EXPECT_EQ(readlines(path("f"), c.max), c.lines) << c.name;
  }
}

TEST_F(DosTextTest, LineEndsAcrossTheBlockBoundary) {
  // The CR is the last byte of the first block read, its LF the first of
  // the next; a second LF, the one passed over first in a read, is the
  // first byte of the third.
  static_assert(dosblockmax % 64 == 0, "lines of 64 bytes fill a block");
  const int perblock = dosblockmax / 64;
  string bytes;
  for (int i = 0; i < perblock - 1; i++) bytes += string(62, 'a') + "\r\n";
  bytes += string(63, 'a') + "\r\n";
  ASSERT_EQ(bytes[size_t(dosblockmax - 1)], '\r');
  for (int i = 0; i < perblock - 1; i++) bytes += string(62, 'b') + "\r\n";
  bytes += string(61, 'b') + "\r\n\ny\r\n";
  ASSERT_EQ(bytes[size_t(2 * dosblockmax)], '\n');
  writefile(path("f"), bytes);
  vector<string> got = readlines(path("f"), 128);
  ASSERT_EQ(got.size(), size_t(2 * perblock + 2));
  EXPECT_EQ(got[size_t(perblock - 1)], string(63, 'a') + "|63|63");
  EXPECT_EQ(got[size_t(perblock)], string(62, 'b') + "|62|62");
  EXPECT_EQ(got[got.size() - 3], string(61, 'b') + "|61|61");
  EXPECT_EQ(got[got.size() - 2], "y|1|1");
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
  string line(98, 'a');
  string bytes;
  for (int i = 0; i < 100; i++) bytes += line + "\r\n";  // 10000 bytes: three reads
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
