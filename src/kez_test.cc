// DOS text reading, the command line and the configuration readers, called
// directly. What the program prints and how it exits is tested end to end in
// tests/blackbox.sh.
#include "kez.h"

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

struct CmdCase {
  vector<string> args;
  string pcbdat;
  int32_t cnfnum;
  int opts = 0;
};

TEST(ReadCmdLine, Switches) {
  const CmdCase cases[] = {
      {{"/PC:\\PCB\\PCBOARD.DAT"}, "c:\\pcb\\pcboard.dat", 0},
      {{"/C4"}, "", 4},
      {{"/c4", "/pd:\\x"}, "d:\\x", 4},
      {{"/c"}, "", 0},
      {{"/cx"}, "", 0},
      {{"/c4", "/c"}, "", 4},
      {{"/c4", "/c-"}, "", 4},
      {{"/c4x"}, "", 4},
      {{"/c+4"}, "", 4},
      {{"/c04"}, "", 4},
      {{"/c-1"}, "", -1},
      {{"/c 7"}, "", 7},
      {{"/c70000"}, "", 70000},
      {{"/c2147483647"}, "", INT32_MAX},
      {{"/c99999999999999999999"}, "", INT32_MAX},
      {{"/c-99999999999999999999"}, "", INT32_MIN},
      {{"/c4", "/c5"}, "", 5},
      {{"p:\\x", "c5"}, "", 0},
      {{"/x5", "/", "//c5"}, "", 0},
      {{"/pa", "/pb"}, "b", 0},
      {{"/pa", "/p"}, "a", 0},
      {{"/p c:\\my dir\\x"}, "c:\\my", 0},
      {{"/p\tb"}, "b", 0},
      {{"/ pa"}, "", 0},
      {{"/p" + string(127, 'x')}, string(127, 'x'), 0},
      {{"/a"}, "", 0, optall},
      {{"/N"}, "", 0, optlook},
      {{"/A", "/n"}, "", 0, optall | optlook},
      {{"/c4", "/a"}, "", 4, optall},
      {{"/new", "/all", "/a1", "/n "}, "", 0, 0},  // /a and /n stand alone
  };
  for (const CmdCase& c : cases) {
    vector<string> args = c.args;
    vector<char*> argv{const_cast<char*>("kez")};
    for (string& a : args) argv.push_back(&a[0]);
    char pcbdat[pathmax] = "";
    int32_t cnfnum = 0;
    int opts = 0;
    readcmdline(int(argv.size()), argv.data(), pcbdat, &cnfnum, &opts);
    string shown = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
    EXPECT_EQ(pcbdat, c.pcbdat) << shown;
    EXPECT_EQ(cnfnum, c.cnfnum) << shown;
    EXPECT_EQ(opts, c.opts) << shown;
  }
}

TEST(ReadCmdLine, LowercasesTheArgumentsInPlace) {
  char arg[] = "/PD:\\PCB\\X.DAT";
  char* argv[] = {const_cast<char*>("kez"), arg};
  char pcbdat[pathmax] = "";
  int32_t cnfnum = 0;
  readcmdline(2, argv, pcbdat, &cnfnum);
  EXPECT_STREQ(arg, "/pd:\\pcb\\x.dat");
}

class ConfigTest : public TempDirTest {
 protected:
  // n lines "line 1\n" ... with the given text as line `at`.
  static string lines(int n, int at, const string& text, const char* end = "\n") {
    string s;
    for (int i = 1; i <= n; i++) s += (i == at ? text : "line " + std::to_string(i)) + end;
    return s;
  }
  string pcbdat(const string& bytes) {
    writefile(path("pcboard.dat"), bytes);
    char cnames[pathmax];
    memset(cnames, 'X', sizeof cnames);
    readpcbdat(path("pcboard.dat").c_str(), cnames);
    return cnames;
  }
  string cnames(int32_t cnfnum) {
    char dirlst[pathmax];
    readcnames(path("cnames").c_str(), cnfnum, dirlst);
    return dirlst;
  }
};

TEST_F(ConfigTest, Line31OfTheMainConfigurationFile) {
  EXPECT_EQ(pcbdat(lines(31, 31, "C:\\PCB\\MAIN\\CNF")), "c:\\pcb\\main\\cnf");
  EXPECT_EQ(pcbdat(lines(40, 31, "C:\\PCB\\CNAMES", "\r\n")), "c:\\pcb\\cnames");
  string last = lines(30, 0, "") + "C:\\NO\\LF";
  EXPECT_EQ(pcbdat(last), "c:\\no\\lf");
  EXPECT_EQ(pcbdat(lines(31, 31, string("C:\\A\0B", 6))), "c:\\a");
  EXPECT_EQ(pcbdat(lines(31, 31, "")), "");
  // A 200-character line counts twice, so file line 30 is the 31st read.
  string s = lines(31, 5, string(200, 'w'));
  s.replace(s.find("line 30"), 7, "C:\\LINE30");
  EXPECT_EQ(pcbdat(s), "c:\\line30");
  // A 127-character line needs a read of its own for the LF.
  string s127 = lines(31, 5, string(127, 'w'));
  s127.replace(s127.find("line 30"), 7, "C:\\LINE30");
  EXPECT_EQ(pcbdat(s127), "c:\\line30");
}

TEST_F(ConfigTest, ConferenceBlocks) {
  string s;
  for (int cnf = 0; cnf <= 1000; cnf++)
    for (int line = 1; line <= cnfblock; line++)
      s += line == nameline ? "C:\\DIR\\CNF" + std::to_string(cnf) + "\r\n" : "x\r\n";
  writefile(path("cnames"), s);
  EXPECT_EQ(cnames(0), "c:\\dir\\cnf0");
  EXPECT_EQ(cnames(1), "c:\\dir\\cnf1");
  EXPECT_EQ(cnames(4), "c:\\dir\\cnf4");
  EXPECT_EQ(cnames(992), "c:\\dir\\cnf992");  // line 32767
  EXPECT_EQ(cnames(1000), "c:\\dir\\cnf1000");
}

TEST_F(ConfigTest, HighestConference) {
  string s;
  s.reserve(size_t(cnfmax + 1) * cnfblock * 2);
  for (int32_t line = 1; line < cnfmax * cnfblock + nameline; line++) s += "x\n";
  s += "C:\\LAST\n";
  writefile(path("cnames"), s);
  EXPECT_EQ(cnames(cnfmax), "c:\\last");
}

// A 15.x conference file: the header, then a record a conference, each
// field NUL-terminated with older bytes after its NUL and the rest of the
// record filled, as the board's other settings fill it.
struct BinaryEntry {
  string dirname, publicdir, privatedir;
};
string binaryfile(const vector<BinaryEntry>& entries, int header = binaryrecord) {
  string s = {char(header & 0xff), char(header >> 8)};
  for (const BinaryEntry& e : entries) {
    string r(size_t(binaryrecord), 'S');
    auto put = [&](int at, int width, const string& text) {
      string field = (text + '\0' + "C:\\OLD\\LEFTOVER" + string(size_t(width), '\0')).substr(0, size_t(width));
      r.replace(size_t(at), size_t(width), field);
    };
    put(dirnameat, dirnamewidth, e.dirname);
    put(publicat, uploadwidth, e.publicdir);
    put(privateat, uploadwidth, e.privatedir);
    s += r;
  }
  return s;
}

TEST_F(ConfigTest, BinaryConferenceFile) {
  // A stale text file beside it names other lists: it is never read.
  writefile(path("cnames"), lines(33 * 3, 0, "") + "C:\\STALE\n");
  writefile(path("cnames.@@@"), binaryfile({{"C:\\PCB\\DIR0.LST", "C:\\UP\\PUB.DIR", ""},
                                           {"", "C:\\UP\\ORPHAN.DIR", ""},
                                           {"C:\\PCB\\DIR2.LST", "", "C:\\UP\\Priv.DIR  "},
                                           {string(32, 'L'), string(28, 'P'), string(28, 'Q')}}));
  struct {
    int32_t cnfnum;
    string dirlst, publicdir, privatedir;
  } cases[] = {
      {0, "c:\\pcb\\dir0.lst", "c:\\up\\pub.dir", ""},
      {1, "", "", ""},  // no file area: its upload fields are not read
      {2, "c:\\pcb\\dir2.lst", "", "c:\\up\\priv.dir"},
      {3, string(32, 'l'), string(28, 'p'), string(28, 'q')},  // each field at its widest
  };
  for (auto& c : cases) {
    char dirlst[pathmax];
    upload_struct uploads;
    memset(&uploads, 'X', sizeof uploads);
    readcnames(path("cnames").c_str(), c.cnfnum, dirlst, &uploads);
    EXPECT_EQ(dirlst, c.dirlst) << c.cnfnum;
    EXPECT_EQ(uploads.file[0], c.publicdir) << c.cnfnum;
    EXPECT_EQ(uploads.file[1], c.privatedir) << c.cnfnum;
    EXPECT_EQ(cnames(c.cnfnum), c.dirlst) << c.cnfnum;
  }
}

TEST_F(ConfigTest, UploadLinesOfTheTextFile) {
  string s;
  for (int cnf = 0; cnf < 3; cnf++)
    for (int line = 1; line <= cnfblock; line++)
      s += (line == nameline          ? "C:\\DIR" + std::to_string(cnf)
            : line == publicline     ? (cnf == 1 ? "" : "C:\\PUB" + std::to_string(cnf) + "  ")
            : line == privateline    ? "C:\\Priv" + std::to_string(cnf)
            : line == 5 && cnf == 2  ? string(200, 'w')  // read as two lines: the block's lines move up one
                                     : "x") +
           "\r\n";
  writefile(path("cnames"), s);
  struct {
    int32_t cnfnum;
    string dirlst, publicdir, privatedir;
  } cases[] = {
      {0, "c:\\dir0", "c:\\pub0", "c:\\priv0"},
      {1, "c:\\dir1", "", "c:\\priv1"},
      {2, "x", "x", "x"},
  };
  for (auto& c : cases) {
    char dirlst[pathmax];
    upload_struct uploads;
    readcnames(path("cnames").c_str(), c.cnfnum, dirlst, &uploads);
    EXPECT_EQ(dirlst, c.dirlst) << c.cnfnum;
    EXPECT_EQ(uploads.file[0], c.publicdir) << c.cnfnum;
    EXPECT_EQ(uploads.file[1], c.privatedir) << c.cnfnum;
  }
}

TEST(BinaryFields, TheTextUpToItsNul) {
  struct {
    string field;
    bool ok;
    string text;
  } cases[] = {
      {string("C:\\PCB\\DIR.LST\0OLD", 18), true, "c:\\pcb\\dir.lst"},
      {string(29, '\0'), true, ""},
      {string(28, 'A') + '\0', true, string(28, 'a')},
      {string(29, 'A'), false, ""},  // no NUL within its width
  };
  for (auto& c : cases) {
    string field = c.field + string(29 - c.field.size(), 'Z');
    char out[uploadwidth];
    EXPECT_EQ(readfield(field.data(), uploadwidth, out), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(out, c.text);
    }
  }
}

class DirListTest : public TempDirTest {
 protected:
  int16_t read(const string& bytes) {
    writefile(path("dir.lst"), bytes);
    memset(list, 'X', sizeof list);
    int16_t numdir = -1;
    readdirlst(path("dir.lst").c_str(), list, &numdir);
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
      readdirlst(path("dir.lst").c_str(), list, &numdir, &at);
      runs.push_back(numdir);
      for (int i = 0; i < numdir; i++)
        ASSERT_EQ(rtrim(list[i].file), "F" + std::to_string(first + i)) << c.name << ", record " << first + i;
      first += numdir;
    }
    EXPECT_EQ(runs, c.runs) << c.name;
  }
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
class ReadErrorTest : public TempDirTest {
 protected:
  void TearDown() override {
    hostfaults = {-1, -1, nullptr};
    TempDirTest::TearDown();
  }
};

TEST_F(ReadErrorTest, LineReadingFailsAndStaysFailed) {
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

TEST_F(ReadErrorTest, DirectoryListStopsAtTheError) {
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

// /a over a conference-names file of 65,536 blocks and more: a read that
// fails where the next block would start is reported as surely as a block
// more than kez serves, and a file that ends there is whole.
TEST_F(ReadErrorTest, PastTheLastConference) {
  const int64_t blocks = int64_t(cnfmax) + 1;
  static_assert((int64_t(cnfmax) + 1) * cnfblock % dosblockmax == 0, "the blocks end with a read");
  const string whole(size_t(blocks * cnfblock), '\n');  // every line 31 empty: no file areas
  static dir_list_struct list[listmax];
  struct {
    const char* name;
    string bytes;
    long reads;  // reads that succeed, -1 for all
    int16_t code;
  } cases[] = {
      {"65,536 blocks", whole, -1, exitok},
      {"a block more", whole + string(size_t(cnfblock), '\n'), -1, exiteof},
      {"a read error after the last block", whole + "more\n", long(whole.size() / dosblockmax), exiteof},
  };
  for (auto& c : cases) {
    writefile(path("cnames"), c.bytes);
    static tally_struct t;
    t = tally_struct{};
    hostfaults.reads = c.reads;
    fixallcnf(path("cnames").c_str(), list, optall, &t);
    hostfaults.reads = -1;
    EXPECT_EQ(t.worst.code, c.code) << c.name;
  }
}

// /a over a 15.x conference file: how the walk ends, and what it reports.
TEST_F(ReadErrorTest, WalkOverTheBinaryFile) {
  const BinaryEntry cnf = {"", "", ""};  // no file area: the walk alone
  const string three = binaryfile({cnf, cnf, cnf});
  string unterminated = three;
  unterminated.replace(size_t(binaryheader + binaryrecord + dirnameat), size_t(dirnamewidth), string(size_t(dirnamewidth), 'x'));
  static dir_list_struct list[listmax];
  struct {
    const char* name;
    string bytes;
    long reads;  // reads that succeed, -1 for all
    int16_t code;
  } cases[] = {
      {"three records", three, -1, exitok},
      {"a partial fourth", three + string(size_t(binaryrecord - 1), '\0'), -1, exitok},
      {"a header of 549", binaryfile({cnf}, binaryrecord + 1), -1, exiteof},
      {"no record", binaryfile({}), -1, exiteof},
      {"no header", "", -1, exiteof},
      {"a field without its NUL", unterminated, -1, exiteof},
      {"a read error at the second record", three, 2, exiteof},
  };
  writefile(path("cnames"), "");  // the text file, empty: never read
  for (auto& c : cases) {
    writefile(path("cnames.@@@"), c.bytes);
    static tally_struct t;
    t = tally_struct{};
    hostfaults.reads = c.reads;
    fixallcnf(path("cnames").c_str(), list, optall, &t);
    hostfaults.reads = -1;
    EXPECT_EQ(t.worst.code, c.code) << c.name;
    if (c.code != exitok) {
      EXPECT_EQ(t.worst.cause, path("cnames.@@@")) << c.name;
    }
  }
}

}  // namespace
