// The repair of a conference's listings, called directly, with the host
// layer's seam changing the directory list at a chosen open: each record
// is read again before its listing opens, and a list changed meanwhile
// stops the conference there, the listings before it repaired, whatever
// the host. tests/dosbox.sh and tests/freedos.sh run the same changes
// through fault.com.
#include "repair.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "boardfiles.h"
#include "dirlst.h"
#include "testutil.h"

using std::string;
using std::vector;

namespace {

// A file's first line in the board's columns, and a continuation line
// that lost its bar: the listing every record names, and what it becomes.
const string first = "FILE.ZIP         1234  01-02-93  A file\r\n";
const string broken = first + string(32, ' ') + "more\r\n";
const string repaired = first + string(31, ' ') + "|more\r\n";

string record(const string& file) { return file + string(30 - file.size(), ' ') + string(65, 'd') + '\x01'; }

// The change a case makes, and the open of the listing before which it is
// made ("" for none).
string changeat, changeto;
void change(const char* dospath) {
  if (changeat.empty() || changeat != dospath) return;
  writefile("dir1.lst", changeto);
  changeat.clear();
}

class RepairTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    before = std::filesystem::current_path();
    std::filesystem::current_path(dir);
  }
  void TearDown() override {
    hostbeforeopen = nullptr;
    std::filesystem::current_path(before);
    TempDirTest::TearDown();
  }
  // Conference 1, whose list dir1.lst holds these bytes, repaired: the
  // run's code and what it printed.
  struct Result {
    int16_t code;
    string out;
    string misread;  // the listing the run names as misread by the board
  };
  Result repair(const string& list) {
    writefile("dir1.lst", list);
    static run_struct run;
    run = run_struct{};
    static conference_struct e;
    e = conference_struct{};
    e.number = 1;
    strcpy(e.name, "Main");
    strcpy(e.dirlst, "dir1.lst");
    strcpy(e.from, "cnames");
    hostbeforeopen = change;
    testing::internal::CaptureStdout();
    const bool ok = fixpcbdir(&run, &e);
    Result r = {run.worst.code, testing::internal::GetCapturedStdout(), run.misread};
    hostbeforeopen = nullptr;
    EXPECT_EQ(ok, r.code == exitok);
    return r;
  }
  std::filesystem::path before;
};

// 150 records, two runs of them, each naming its own listing; the list
// changed at the open of a listing, or of the list itself: the listings
// repaired are the ones the list named at their turn, up to the first
// record that changed at its check, or the first of a run read again.
TEST_F(RepairTest, ListChangedDuringTheRun) {
  const int n = 150;
  static_assert(listmax == 100, "two runs of 100 and 50");
  string list;
  for (int i = 1; i <= n; i++) list += record("l" + std::to_string(i));
  auto renamed = [&](int k, const string& to) { return string(list).replace(size_t(k - 1) * recordsize, 4, to + string(4 - to.size(), ' ')); };
  const struct {
    const char* name;
    string at;   // the open before which it changes
    string now;  // the list's bytes after it
    int upto;    // the listings repaired, from l1
    int16_t code;
    string other;  // a listing repaired besides them
  } cases[] = {
      {"unchanged", "", list, n, exitok, ""},
      {"a record renamed before the run", "dir1.lst", renamed(60, "y60"), n, exitok, "y60"},
      {"record 60 renamed during the first run", "l50", renamed(60, "y60"), 59, exiteof, ""},
      {"record 40 renamed after its listing", "l50", renamed(40, "y40"), n, exitok, ""},
      {"a record appended during the first run", "l50", list + record("y151"), 100, exiteof, ""},
      {"48 bytes put in front during the first run", "l10", string(48, ' ') + list, 10, exiteof, ""},
      {"a record renamed before the second run", "l100", renamed(120, "y120"), 100, exiteof, ""},
      {"the last record removed during the second run", "l120", list.substr(0, size_t(n - 1) * recordsize), 149, exiteof, ""},
      {"a record appended during the second run", "l120", list + record("y151"), 149, exiteof, ""},
      {"a record appended after the last listing opened", "l150", list + record("y151"), n, exitok, ""},
  };
  for (const auto& c : cases) {
    for (int i = 1; i <= n; i++) writefile("l" + std::to_string(i), broken);
    for (const char* y : {"y40", "y60", "y120", "y151"}) writefile(y, broken);
    changeat = c.at, changeto = c.now;
    const Result got = repair(list);
    EXPECT_EQ(got.code, c.code) << c.name;
    string out;
    for (int i = 1; i <= c.upto; i++) {
      char line[32];
      snprintf(line, sizeof line, "#%3d  %s\n", i, (c.other == "y" + std::to_string(i) ? c.other : "l" + std::to_string(i)).c_str());
      out += line;
    }
    EXPECT_EQ(got.out, out) << c.name;
    for (int i = 1; i <= n; i++) {
      const string l = "l" + std::to_string(i);
      const bool barred = i <= c.upto && c.other != "y" + std::to_string(i);
      EXPECT_EQ(readfile(l), barred ? repaired : broken) << c.name << ": " << l;
    }
    for (const char* y : {"y40", "y60", "y120", "y151"}) EXPECT_EQ(readfile(y), c.other == y ? repaired : broken) << c.name << ": " << y;
  }
}

// A listing saved in place by another program, a new file's line in front
// and every byte moved along, between kez's read of its first block and
// the next: where the blocks join, an LF of the saved listing follows a
// byte of the old one that is no CR, which the board would misread. The
// join is in neither listing: nothing is told, and every bar written is
// one the saved listing asks for.
string saving;  // the listing the other program saves, once
void saveinplace() {
  if (!saving.empty()) writefile(saving, readfile(saving + ".new"));
  saving.clear();
}
TEST_F(RepairTest, ListingSavedInPlaceDuringItsRead) {
  const string more = string(40, ' ') + "more\r\n";
  string old;
  while (old.size() < 3 * size_t(listblockmax)) old += first + more + more;
  const size_t lf = old.rfind('\n', size_t(listblockmax) - 40);  // the saved listing's LF where the old block ends
  const size_t moved = size_t(listblockmax) - lf;
  const string saved = "NEW.ZIP          1234  01-02-93  New" + string(moved - 38, ' ') + "\r\n" + old.substr(0, old.size() - moved);
  ASSERT_EQ(saved.size(), old.size());
  ASSERT_NE(old[size_t(listblockmax) - 1], '\r');
  ASSERT_EQ(saved[size_t(listblockmax)], '\n');
  writefile("l", old);
  writefile("l.new", saved);
  saving = "l";
  hostfaults.beforebars = saveinplace;
  const Result got = repair(record("l"));
  hostfaults.beforebars = nullptr;
  EXPECT_TRUE(saving.empty()) << "the first block needs bars";
  EXPECT_EQ(got.code, exitok);
  EXPECT_EQ(got.misread, "");
  EXPECT_EQ(got.out, "#  1  l\n");
  const string out = readfile("l");
  ASSERT_EQ(out.size(), saved.size());
  size_t bars = 0;
  for (size_t i = 32; i < out.size(); i++) {
    if (out[i] == saved[i]) continue;
    ASSERT_TRUE(out[i] == '|' && saved[i - 32] == '\n' && saved.compare(i - 31, 32, string(32, ' ')) == 0) << "at " << i;
    bars++;
  }
  EXPECT_GT(bars, 1000u);
  // A line ended by LF alone in the listing's last block, with nothing
  // saved meanwhile: the second read goes on to it, and it is told.
  string lfalone = old;
  lfalone.erase(lfalone.rfind('\r', lfalone.size() - 3), 1);
  writefile("l", lfalone);
  EXPECT_EQ(repair(record("l")).misread, "l");
}

// Records that name a file of the board's own, by another spelling or
// through another path: each is refused, with /a the conference going on,
// and not a byte of it changes, though each has lines a bar would go into.
TEST_F(RepairTest, NoBarInAFileOfTheBoard) {
  const string own = string(30, 'x') + "\r\n" + broken;  // a bar's line
  std::filesystem::create_directory("sub");
  const struct {
    const char* name;
    const char* file;  // the file of the board's own
    const char* named;  // as the record names it
  } cases[] = {
      {"PCBOARD.DAT", "pcboard.dat", "./pcboard.dat"},
      {"the text conference-names file", "cnames", "sub/../cnames"},
      {"CNAMES.@@@", "cnames.@@@", "./cnames.@@@"},
      {"CNAMES.ADD", "cnames.add", "sub/../cnames.add"},
      {"CNAMES.IDX", "cnames.idx", "./cnames.idx"},
      {"the log", "kez.log", "./kez.log"},
      {"the list itself", "dir1.lst", "./dir1.lst"},
  };
  for (const auto& c : cases) {
    for (const char* f : {"pcboard.dat", "cnames", "cnames.@@@", "cnames.add", "cnames.idx", "kez.log"}) writefile(f, own);
    writefile("after", broken);
    static run_struct run;
    run = run_struct{};
    run.all = true;
    strcpy(run.pcbdat, "pcboard.dat");
    strcpy(run.log, "kez.log");
    keepboardfiles(&run, "cnames");
    writefile("dir1.lst", record(c.named) + record("after"));
    static conference_struct e;
    e = conference_struct{};
    e.number = 1;
    strcpy(e.dirlst, "dir1.lst");
    strcpy(e.from, "cnames");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(fixpcbdir(&run, &e)) << c.name;
    const string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(run.worst.code, exitopen) << c.name;
    EXPECT_EQ(string(run.worst.cause), c.named) << c.name;
    EXPECT_EQ(out, "(" + string(c.named) + ") Error Opening File!\n#  2  after\n") << c.name;
    EXPECT_EQ(readfile("after"), repaired) << c.name;
    if (string(c.file) != "dir1.lst") {
      EXPECT_EQ(readfile(c.file), own) << c.name;
    }
  }
}

}  // namespace
