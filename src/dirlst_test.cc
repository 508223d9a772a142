// The directory list, called directly.
#include "dirlst.h"

#include <cstring>
#include <string>
#include <vector>

#include "testutil.h"

using std::string;
using std::vector;

namespace {

class DirListTest : public TempDirTest {
 protected:
  // The records as readrecords reads them; whole tells whether they are
  // the whole of the data, as a directory list's must be.
  int16_t read(const string& bytes, bool* whole = nullptr) {
    writefile(path("dir.lst"), bytes);
    memset(list, 'X', sizeof list);
    dostext_struct f;
    if (!dosopen(&f, path("dir.lst").c_str())) return -1;
    int16_t numdir = readrecords(&f, list);
    if (whole != nullptr) *whole = wholerecords(&f, numdir);
    dosclose(&f);
    return numdir;
  }
  static string record(const string& file, const string& sort = "N") {
    string r = file + string(30 - file.size(), ' ') + string(30, 'd') + string(35, 'e') + sort;
    return r;
  }
  dir_list_struct list[listmax];
};

TEST_F(DirListTest, Records) {
  string ten;
  for (int i = 0; i < 10; i++) ten += record("C:\\PCB\\DIR" + std::to_string(i));
  ASSERT_EQ(ten.size(), 960u);
  EXPECT_EQ(read(ten), 10);
  EXPECT_STREQ(list[9].file, ("C:\\PCB\\DIR9" + string(19, ' ')).c_str());
  EXPECT_STREQ(list[9].dir, string(30, 'd').c_str());
  EXPECT_STREQ(list[9].desc, string(35, 'e').c_str());
  EXPECT_STREQ(list[9].sort, "N");
  EXPECT_STREQ(list[10].file, "");  // emptied, not left as it was

  string many;
  for (int i = 0; i < 1000; i++) many += record("F" + std::to_string(i));
  EXPECT_EQ(read(many), 500);
  EXPECT_STREQ(list[499].file, ("F499" + string(26, ' ')).c_str());

  EXPECT_EQ(read(record("A") + "abcd"), 1);
  EXPECT_EQ(read(""), 0);
  EXPECT_EQ(read(record("A") + record("B") + record("C", "\x1a") + record("D")), 2);
  EXPECT_EQ(read(record("A") + "\x1a" + record("B")), 1);
}

// Runs of 500 records, each read from where the last one stopped: the same
// records as one reading of the whole list would give, CRs dropped
// wherever they stand (one right at the end of a run too).
TEST_F(DirListTest, RunsGoOnWhereTheLastStopped) {
  struct {
    const char* name;
    int records;
    vector<int> crsafter;  // records followed by a CR
    int ctrlzafter;        // -1 for none
    vector<int16_t> runs;
  } cases[] = {
      {"1,234 records", 1234, {}, -1, {500, 500, 234}},
      {"a CR after each", 1200, {-1}, -1, {500, 500, 200}},
      {"a CR at a run's end", 1001, {499, 500, 999}, -1, {500, 500, 1}},
      {"exactly 1,000", 1000, {}, -1, {500, 500, 0}},
      {"a Ctrl-Z in the second run", 900, {3}, 700, {500, 200}},
  };
  for (auto& c : cases) {
    string bytes;
    for (int i = 0; i < c.records; i++) {
      bytes += record("F" + std::to_string(i));
      for (int k : c.crsafter)
        if (k == -1 || k == i) bytes += '\r';
      if (i == c.ctrlzafter - 1) bytes += '\x1a';
    }
    writefile(path("dir.lst"), bytes);
    int64_t at = 0;
    int first = 0;
    vector<int16_t> runs;
    int16_t numdir = listmax;
    while (numdir == listmax) {
      static run_struct run;
      run = run_struct{};
      ASSERT_TRUE(readdirlst(&run, path("dir.lst").c_str(), list, &numdir, &at)) << c.name;
      runs.push_back(numdir);
      for (int i = 0; i < numdir; i++)
        ASSERT_EQ(rtrim(list[i].file), "F" + std::to_string(first + i)) << c.name << ", record " << first + i;
      first += numdir;
    }
    EXPECT_EQ(runs, c.runs) << c.name;
  }
}

// A list must be whole records, up to its end or a Ctrl-Z, CRs dropped: a
// text file or a list cut short is no directory list.
TEST_F(DirListTest, WholeRecords) {
  const struct {
    const char* name;
    string bytes;
    int16_t count;
    bool whole;
  } cases[] = {
      {"none", "", 0, true},
      {"two records", record("A") + record("B"), 2, true},
      {"a Ctrl-Z after them", record("A") + "\x1a" + "more", 1, true},
      {"CRs among them", "\r" + record("A") + "\r\r" + record("B"), 2, true},
      {"a line end inside a record, the next one whole", "ab\n" + string(93, 'x') + record("B"), 2, true},
      {"a record cut short", record("A") + "abcd", 1, false},
      {"a text file of two lines", "PCBoard directory list\r\nof two lines\r\n", 0, false},
      {"a text file of four lines", "one\ntwo\nthree\nfour\n", 1, false},
      {"a byte too many", record("A") + " ", 1, false},
  };
  for (const auto& c : cases) {
    bool whole = !c.whole;
    EXPECT_EQ(read(c.bytes, &whole), c.count) << c.name;
    EXPECT_EQ(whole, c.whole) << c.name;
  }
  string many;
  for (int i = 0; i < 501; i++) many += record("F" + std::to_string(i));
  bool whole = false;
  EXPECT_EQ(read(many + "odd", &whole), 500);
  EXPECT_TRUE(whole) << "past 500 records nothing is read";
}

TEST_F(DirListTest, LineEndsShiftTheFields) {
  // An LF ends the file field after 3 bytes; what follows moves up.
  string r0 = "ab\n" + string(27, 'x') + string(30, 'd') + string(35, 'e') + "s";
  EXPECT_EQ(read(r0 + record("NEXT")), 2);
  EXPECT_STREQ(list[0].file, "ab\n");
  EXPECT_STREQ(list[0].dir, (string(27, 'x') + "ddd").c_str());
  EXPECT_STREQ(list[0].desc, (string(27, 'd') + string(8, 'e')).c_str());
  EXPECT_STREQ(list[0].sort, "e");
  // A CR is dropped: the record takes one byte of the next.
  EXPECT_EQ(read("\r" + record("A") + record("B")), 2);
  EXPECT_STREQ(list[0].file, ("A" + string(29, ' ')).c_str());
  EXPECT_EQ(read("A\r" + record("") + record("B")), 2);
  EXPECT_STREQ(list[0].file, ("A" + string(29, ' ')).c_str());
  EXPECT_STREQ(list[0].dir, (" " + string(29, 'd')).c_str());
  EXPECT_STREQ(list[0].sort, "e");
  EXPECT_STREQ(list[1].file, ("NB" + string(28, ' ')).c_str());
}

}  // namespace

namespace {

// Reads that fail part way, through the host layer's seam.
class DirListFaultTest : public TempDirTest {
 protected:
  void TearDown() override {
    hostfaults = {-1, -1, nullptr};
    TempDirTest::TearDown();
  }
};

TEST_F(DirListFaultTest, DirectoryListStopsAtTheError) {
  string bytes;
  for (int i = 0; i < 100; i++) bytes += string(95, 'r') + "\n";
  writefile(path("dir.lst"), bytes);
  dostext_struct f;
  ASSERT_TRUE(dosopen(&f, path("dir.lst").c_str()));
  static dir_list_struct list[listmax];
  hostfaults.reads = 1;
  EXPECT_EQ(readrecords(&f, list), dosblockmax / 96);
  EXPECT_TRUE(f.failed);
  dosclose(&f);
}

}  // namespace
