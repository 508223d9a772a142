// The directory list, called directly: checked whole, then read a run at a
// time.
#include "dirlst.h"

#include <cstring>
#include <string>
#include <vector>

#include "testutil.h"

using std::string;
using std::vector;

namespace {

string record(const string& file, const string& sort = "\x01") {
  return file + string(30 - file.size(), ' ') + string(30, 'd') + string(35, 'e') + sort;
}

class DirListTest : public TempDirTest {
 protected:
  void TearDown() override {
    hostfaults = {-1, -1, nullptr};
    closedirlst(&state().d);
    TempDirTest::TearDown();
  }
  // What a read of a list takes, static as in the program: a run of
  // records is more than a test's stack should hold.
  struct State {
    run_struct run;
    dirlst_struct d;
    dirrun_struct list;
    unsigned char scratch[listmax * recordsize];
  };
  static State& state() {
    static State st = [] {
      State s{};
      s.d.f = hostnofile;
      return s;
    }();
    return st;
  }
  // The list written with these bytes, and a fresh run to read it, the
  // list the last one read closed.
  State& fresh(const string& bytes) {
    State& st = state();
    closedirlst(&st.d);
    writefile(path("dir.lst"), bytes);
    st.run = run_struct{};
    return st;
  }
  bool check(State& st) { return readdirlst(&st.run, path("dir.lst").c_str(), &st.d, st.scratch); }
  bool readrun(State& st, int32_t r) { return readdirrun(&st.run, &st.d, r, &st.list, st.scratch); }
  // The list of these bytes, checked, then read run by run: the listings
  // its records name, or the failure's code.
  struct Read {
    int16_t code;
    vector<string> files;
  };
  Read read(const string& bytes) {
    State& st = fresh(bytes);
    Read got = {exitok, {}};
    if (!check(st)) return {st.run.worst.code, {}};
    for (int32_t r = 0; r < dirruns(&st.d); r++) {
      if (!readrun(st, r)) return {st.run.worst.code, got.files};
      for (int k = 0; k < st.list.count; k++) got.files.push_back(st.list.file[k]);
    }
    closedirlst(&st.d);
    return got;
  }
};

// A record's file field: its first 30 bytes up to a NUL, trailing spaces
// removed; no byte of a record is special, and the bytes after a NUL are
// none of the name.
TEST_F(DirListTest, Records) {
  string ten;
  for (int i = 0; i < 10; i++) ten += record("C:\\PCB\\DIR" + std::to_string(i));
  ASSERT_EQ(ten.size(), 960u);
  Read got = read(ten);
  EXPECT_EQ(got.code, exitok);
  ASSERT_EQ(got.files.size(), 10u);
  EXPECT_EQ(got.files[9], "C:\\PCB\\DIR9");
  const struct {
    const char* name;
    string bytes;
    string file;
  } cases[] = {
      {"each sort the board writes", record("A", string(1, '\0')) + record("A", "\x02") + record("A", "\x03") + record("A", "\x04"), "A"},
      {"a Ctrl-Z in the description", record("A").replace(80, 1, "\x1a"), "A"},
      {"a CR in the description", record("A").replace(70, 1, "\r"), "A"},
      {"a line feed in the description", record("A").replace(70, 1, "\n"), "A"},
      {"a NUL ends the name", record(string("C:\\A\0\x01X", 6)), "C:\\A"},
      {"all 30 bytes", record(string(30, 'N')), string(30, 'N')},
      {"spaces inside kept", record("C:\\MY DIR\\X   "), "C:\\MY DIR\\X"},
      {"no name", record(""), ""},
      {"a byte past 0x7f", record("C:\\MEN\x9a.DIR"), "C:\\MEN\x9a.DIR"},
  };
  for (const auto& c : cases) {
    got = read(c.bytes + record("B"));
    EXPECT_EQ(got.code, exitok) << c.name;
    vector<string> want(c.bytes.size() / recordsize, c.file);
    want.push_back("B");
    EXPECT_EQ(got.files, want) << c.name;
  }
  EXPECT_EQ(read("").code, exitok);
  EXPECT_TRUE(read("").files.empty());
}

// A file that is not whole records, or whose names hold a control byte, or
// whose sort byte is not 0 to 4, or that holds more records than any list,
// is no directory list: refused before any of its listings is named.
TEST_F(DirListTest, WhatIsNoList) {
  string names;
  for (int i = 0; i < 3; i++) names += "C:\\FILES\\GAMES.DIR\r\n";
  const struct {
    const char* name;
    string bytes;
  } cases[] = {
      {"a text file of names", names},
      {"a listing", "GAME.ZIP     12345  01-02-93  A door game\r\n"},
      {"cut short in the first run", record("A") + record("B").substr(0, 50)},
      {"one byte more", record("A") + "\x1a"},
      {"a line feed in a name", record("C:\\A\nB")},
      {"a CR in a name", record("C:\\A") + record("C:\\B\r")},
      {"a tab in a name", record("C:\\A\tB")},
      {"a sort byte of 5", record("A") + record("B", "\x05")},
      {"a line feed for the sort: lines of 94 characters", [] {
         string s;
         for (int i = 0; i < 3; i++) s += "readme.txt       1234  01-02-9" + string(64, 'x') + "\r\n";
         return s;
       }()},
      {"a Ctrl-Z for the sort", record("A", "\x1a")},
      {"a letter for the sort", record("A", "N")},
      {"a control byte in the last record of many", [] {
         string s;
         for (int i = 0; i < 1200; i++) s += record("F" + std::to_string(i));
         return s + record("F\x01");
       }()},
      {"more records than any list", string(size_t(dirrecordsmax + 1) * recordsize, ' ')},
  };
  for (const auto& c : cases) {
    const Read got = read(c.bytes);
    EXPECT_EQ(got.code, exiteof) << c.name;
    EXPECT_TRUE(got.files.empty()) << c.name;
  }
  // Past its NUL a name's bytes are none of it.
  EXPECT_EQ(read(record(string("C:\\A\0\n\r", 7))).code, exitok);
  // Cut short past the first run: refused all the same, nothing taken.
  string cut;
  for (int i = 0; i < 1200; i++) cut += record("F" + std::to_string(i));
  EXPECT_EQ(read(cut.substr(0, cut.size() - 1)).code, exiteof);
  EXPECT_TRUE(read(cut.substr(0, cut.size() - 1)).files.empty());
}

// Every record is read, in runs whatever their size, in order.
TEST_F(DirListTest, EveryRecordInRuns) {
  for (int records : {1, listmax - 1, listmax, listmax + 1, 2048, 3 * listmax}) {
    string bytes;
    for (int i = 0; i < records; i++) bytes += record("F" + std::to_string(i));
    const Read got = read(bytes);
    EXPECT_EQ(got.code, exitok) << records;
    ASSERT_EQ(got.files.size(), size_t(records));
    for (int i = 0; i < records; i++) ASSERT_EQ(got.files[size_t(i)], "F" + std::to_string(i)) << records;
  }
}

// A list of one run is read once, for its check and its records alike:
// past the check's read, none more is made.
TEST_F(DirListTest, OneRunReadOnce) {
  for (int records : {1, listmax}) {
    string bytes;
    for (int i = 0; i < records; i++) bytes += record("F" + std::to_string(i));
    State& st = fresh(bytes);
    hostfaults.reads = 1;
    ASSERT_TRUE(check(st)) << records;
    EXPECT_TRUE(readrun(st, 0)) << records;
    hostfaults.reads = -1;
    ASSERT_EQ(st.list.count, records);
    EXPECT_EQ(string(st.list.file[records - 1]), "F" + std::to_string(records - 1));
  }
}

// A list that changes between its check and a run's reading: that run's
// listings are not named.
TEST_F(DirListTest, ChangedBetweenRuns) {
  string bytes;
  for (int i = 0; i < 2 * listmax + 10; i++) bytes += record("F" + std::to_string(i));
  const struct {
    const char* name;
    string now;
  } cases[] = {
      {"48 bytes put in front", string(48, ' ') + bytes.substr(0, bytes.size() - 48)},
      {"grown", bytes + record("NEW")},
      {"shrunk", bytes.substr(0, bytes.size() - recordsize)},
      {"a record rewritten", string(bytes).replace(size_t(listmax + 3) * recordsize, 5, "OTHER")},
  };
  for (const auto& c : cases) {
    State& st = fresh(bytes);
    ASSERT_TRUE(check(st)) << c.name;
    ASSERT_TRUE(readrun(st, 0)) << c.name;
    writefile(path("dir.lst"), c.now);
    EXPECT_FALSE(readrun(st, 1)) << c.name;
    EXPECT_EQ(st.run.worst.code, exiteof) << c.name;
    EXPECT_EQ(st.list.count, 0) << c.name;
  }
}

// Each record read again just before its listing opens: a list that
// changed since it was read stops at the first record whose listing is
// not yet opened and that is no longer what it was, or at the last record
// where the list grew or shrank. A record before the one at hand changed
// meanwhile named its listing as it was, and the ones after still are.
TEST_F(DirListTest, RecordReadAgain) {
  string bytes;
  for (int i = 0; i < 5; i++) bytes += record("F" + std::to_string(i));
  const struct {
    const char* name;
    int after;  // the records checked before the change
    string now;
    int stops;  // the record whose check fails, -1 for none
  } cases[] = {
      {"unchanged", 0, bytes, -1},
      {"record 3 renamed before its check", 1, string(bytes).replace(2 * recordsize, 2, "G2"), 2},
      {"record 2 renamed after its check", 2, string(bytes).replace(recordsize, 2, "G1"), -1},
      {"a record appended", 1, bytes + record("NEW"), 4},
      {"the last record removed", 1, bytes.substr(0, 4 * recordsize), 4},
      {"the second record removed", 1, bytes.substr(0, recordsize) + bytes.substr(2 * recordsize), 1},
      {"48 bytes put in front", 0, string(48, ' ') + bytes, 0},
      {"the last sort byte changed", 3, string(bytes).replace(5 * recordsize - 1, 1, "\x02"), 4},
      {"changed and changed back", 2, bytes, -1},
  };
  for (const auto& c : cases) {
    State& st = fresh(bytes);
    ASSERT_TRUE(check(st)) << c.name;
    ASSERT_TRUE(readrun(st, 0)) << c.name;
    int stops = -1;
    for (int k = 0; k < 5 && stops < 0; k++) {
      if (k == c.after) writefile(path("dir.lst"), c.now);
      if (!dirrecordsame(&st.run, &st.d, k, &st.list, k)) stops = k;
    }
    EXPECT_EQ(stops, c.stops) << c.name;
    EXPECT_EQ(st.run.worst.code, stops < 0 ? exitok : exiteof) << c.name;
  }
}

// A read that fails in the check or in a run is code 2, the list's.
TEST_F(DirListTest, ReadErrors) {
  string bytes;
  for (int i = 0; i < 2 * listmax; i++) bytes += record("F" + std::to_string(i));
  for (long reads : {0L, 1L, 2L, 3L}) {
    State& st = fresh(bytes);
    hostfaults.reads = reads;
    bool ok = check(st);
    for (int32_t r = 0; ok && r < dirruns(&st.d); r++) ok = readrun(st, r);
    hostfaults.reads = -1;
    EXPECT_FALSE(ok) << reads;
    EXPECT_EQ(st.run.worst.code, exiteof) << reads;
  }
}

}  // namespace
