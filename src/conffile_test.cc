// The main configuration file and the conference files, called directly.
// What the program prints and how it exits is tested end to end in
// tests/blackbox.sh.
#include "conffile.h"

#include <cstring>
#include <string>
#include <vector>

#include "config.h"
#include "repair.h"
#include "testutil.h"

using std::string;
using std::vector;

namespace {

string lowered(string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

class ConfigTest : public TempDirTest {
 protected:
  // n lines "line 1" ... each ended by end, with the given text as line at.
  static string lines(int n, int at, const string& text, const char* end = "\r\n") {
    string s;
    for (int i = 1; i <= n; i++) s += (i == at ? text : "line " + std::to_string(i)) + end;
    return s;
  }
  // Line 31 of a main configuration file of these bytes, as kept, or
  // "<code n>" for the failure's.
  string pcbdat(const string& bytes) {
    writefile(path("pcboard.dat"), bytes);
    static run_struct run;
    run = run_struct{};
    strcpy(run.pcbdat, path("pcboard.dat").c_str());
    run.pcbdatgiven = true;
    char cnames[pathmax];
    memset(cnames, 'X', sizeof cnames);
    if (!readpcbdat(&run, cnames)) return "<code " + std::to_string(run.worst.code) + ">";
    return cnames;
  }
  // Conference cnfnum's entry, with its upload listings where uploads is
  // set; code, where given, gets the failure's code.
  conference_struct entry(int32_t cnfnum, bool uploads = false, int16_t* code = nullptr) {
    static run_struct run;
    run = run_struct{};
    run.cnfnum = cnfnum;
    run.upload = uploads;
    static conffile_struct c;
    conference_struct e;
    memset(&e, 'X', sizeof e);
    const bool read = readcnames(&run, path("cnames").c_str(), &c, &e);
    if (code != nullptr)
      *code = run.worst.code;
    else
      EXPECT_TRUE(read) << cnfnum;
    return e;
  }
  string cnames(int32_t cnfnum) { return entry(cnfnum).dirlst; }
};

// What the board's line reader does to a file's lines, placed among the
// lines before the wanted one, and to the wanted line itself, for the
// main configuration file and the text conference-names file alike. In
// each case the line the file shows as the wanted one names "right", the
// one before it "wrong".
struct LineCase {
  const char* name;
  string before;  // a line among the first ones, as it stands, line end and all
  int shift;      // the lines the board counts it as, beyond one (-1: it ends the data)
};
const string a2046(2046, 'a'), a2047(2047, 'a'), a2048(2048, 'a');
const LineCase linecases[] = {
    {"a bare cr", "ab\rcd\r\n", 1},
    {"a bare lf", "ab\ncd\r\n", 0},
    {"cr cr lf", "ab\r\r\n", 1},
    {"cr lf lf", "ab\r\n\n", 0},
    {"cr lf lf lf", "ab\r\n\n\n", 0},  // the third lf begins the next line
    {"2,046 characters", a2046 + "\r\n", 0},
    {"2,047 characters", a2047 + "\r\n", 1},
    {"2,048 characters", a2048 + "\r\n", 1},
    {"4,095 characters", string(4095, 'a') + "\r\n", 2},
    {"a nul", string("a\0b\r\n", 5), 0},
    {"a ctrl-z", "ab\x1a\r\n", -1},
};

TEST_F(ConfigTest, MainConfigurationFileLines) {
  for (const char* end : {"\r\n", "\r"}) {
    EXPECT_EQ(pcbdat(lines(31, 31, "C:\\PCB\\MAIN\\CNF", end)), "c:\\pcb\\main\\cnf") << end;
    EXPECT_EQ(pcbdat(lines(30, 0, "", end) + "C:\\NO\\END"), "c:\\no\\end") << end;
  }
  EXPECT_EQ(pcbdat(lines(31, 31, "C:\\PCB\\MAIN\\CNF", "\n")), "<code 2>");  // one line, to the board
  EXPECT_EQ(pcbdat(lines(30, 0, "")), "<code 2>");
  for (const LineCase& c : linecases) {
    const string file = lines(9, 0, "") + c.before + lines(29, 0, "").substr(lines(10, 0, "").size()) + "wrong\r\nright\r\n";
    const string want = c.shift < 0 ? "<code 2>" : c.shift == 0 ? "right" : c.shift == 1 ? "wrong" : "line 29";
    EXPECT_EQ(pcbdat(file), want) << c.name;
  }
}

TEST_F(ConfigTest, Line31InItsField) {
  const struct {
    const char* name;
    string line;
    string kept;
  } cases[] = {
      {"31 characters", "C:\\PCB\\" + string(24, 'N'), "c:\\pcb\\" + string(24, 'n')},
      {"32 characters", "C:\\PCB\\" + string(24, 'N') + "X", "c:\\pcb\\" + string(24, 'n')},
      {"40 characters", "C:\\PCB\\MAIN\\CNAMES" + string(22, 'Q'), "c:\\pcb\\main\\cnames" + string(13, 'q')},
      {"31 and trailing spaces", "C:\\PCB\\" + string(24, 'N') + "      ", "c:\\pcb\\" + string(24, 'n')},
      {"spaces at the cut", "C:\\PCB\\CNAMES" + string(20, ' ') + "XYZ", "c:\\pcb\\cnames"},
      {"a nul", string("C:\\A\0B", 6), "c:\\a"},
      {"empty", "", ""},
      {"only spaces", "    ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(pcbdat(lines(31, 31, c.line)), c.kept) << c.name;
}

// A conference-names file of three blocks: line i of conference c's block
// is "c<c> line <i>", but line 31, "C:\DIR<c>", and lines 15 and 18, its
// upload listings; the line given stands in conference 0's block in the
// place of its line 10.
string blocks(const string& line10 = "c0 line 10\r\n", const string& end = "\r\n") {
  string s;
  for (int cnf = 0; cnf < 3; cnf++)
    for (int line = 1; line <= cnfblock; line++) {
      const string c = std::to_string(cnf);
      if (cnf == 0 && line == 10) s += line10;
      else
        s += (line == nameline ? "C:\\DIR" + c : line == publicline ? "C:\\PUB" + c : line == privateline ? "C:\\PRIV" + c
                                                                                                           : "c" + c + " line " + std::to_string(line)) + end;
    }
  return s;
}

TEST_F(ConfigTest, ConferenceNamesFileLines) {
  for (const char* end : {"\r\n", "\r"}) {
    writefile(path("cnames"), blocks(string("c0 line 10") + end, end));
    EXPECT_EQ(cnames(1), "c:\\dir1") << end;
  }
  writefile(path("cnames"), blocks("c0 line 10\n", "\n"));
  int16_t code;
  entry(1, false, &code);
  EXPECT_EQ(code, exiteof);  // one line, to the board
  for (const LineCase& c : linecases) {
    writefile(path("cnames"), blocks(c.before));
    const conference_struct e = entry(1, true, &code);
    const string want = c.shift < 0 ? "" : c.shift == 0 ? "c:\\dir1" : c.shift == 1 ? "c1 line 30" : "c1 line 29";
    EXPECT_EQ(code, c.shift < 0 ? exiteof : exitok) << c.name;
    if (c.shift < 0) continue;
    EXPECT_EQ(e.dirlst, want) << c.name;
    EXPECT_EQ(e.uploads.file[0], string(c.shift == 0 ? "c:\\pub1" : c.shift == 1 ? "c1 line 14" : "c1 line 13")) << c.name;
  }
}

TEST_F(ConfigTest, ConferenceNamesFieldWidths) {
  const string d31 = "C:\\PCB\\" + string(24, 'D'), u27 = "C:\\UP\\" + string(21, 'U');
  const struct {
    const char* name;
    string dirline, upline;
    string dirlst, upload;
  } cases[] = {
      {"each at its widest", d31 + "E", u27 + "V", lowered(d31 + "E"), lowered(u27 + "V")},
      {"a character more", d31 + "EF", u27 + "VW", lowered(d31 + "E"), lowered(u27 + "V")},
      {"40 characters", d31 + "EFGHIJKLM", u27 + "VWXYZ", lowered(d31 + "E"), lowered(u27 + "V")},
      {"trailing spaces past the field", "C:\\DIR  " + string(40, ' '), "C:\\UP" + string(40, ' '), "c:\\dir", "c:\\up"},
  };
  for (const auto& c : cases) {
    string s;
    for (int line = 1; line <= cnfblock; line++)
      s += (line == nameline ? c.dirline : line == publicline ? c.upline : "x") + "\r\n";
    writefile(path("cnames"), s);
    const conference_struct e = entry(0, true);
    EXPECT_EQ(e.dirlst, c.dirlst) << c.name;
    EXPECT_EQ(e.uploads.file[0], c.upload) << c.name;
  }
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
  for (int32_t line = 1; line < cnfmax * cnfblock + nameline; line++) s += "x\r";
  s += "C:\\LAST\r";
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
  writefile(path("cnames"), lines(33 * 3, 0, "") + "C:\\STALE\r\n");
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
    const conference_struct e = entry(c.cnfnum, true);
    EXPECT_EQ(e.dirlst, c.dirlst) << c.cnfnum;
    EXPECT_EQ(e.uploads.file[0], c.publicdir) << c.cnfnum;
    EXPECT_EQ(e.uploads.file[1], c.privatedir) << c.cnfnum;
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
            : line == 5 && cnf == 2  ? string(200, 'w')  // one line, however long
                                     : "x") +
           "\r\n";
  writefile(path("cnames"), s);
  struct {
    int32_t cnfnum;
    string dirlst, publicdir, privatedir;
  } cases[] = {
      {0, "c:\\dir0", "c:\\pub0", "c:\\priv0"},
      {1, "c:\\dir1", "", "c:\\priv1"},
      {2, "c:\\dir2", "c:\\pub2", "c:\\priv2"},
  };
  for (auto& c : cases) {
    const conference_struct e = entry(c.cnfnum, true);
    EXPECT_EQ(e.dirlst, c.dirlst) << c.cnfnum;
    EXPECT_EQ(e.uploads.file[0], c.publicdir) << c.cnfnum;
    EXPECT_EQ(e.uploads.file[1], c.privatedir) << c.cnfnum;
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

// Reads that fail part way, through the host layer's seam.
class ConfFaultTest : public TempDirTest {
 protected:
  void TearDown() override {
    hostfaults = {-1, -1, nullptr};
    TempDirTest::TearDown();
  }
  // /a over the conference file of path("cnames"), reads past the first
  // few failing (-1: none).
  const run_struct& walk(long reads) {
    static run_struct run;
    run = run_struct{};
    run.all = true;
    hostfaults.reads = reads;
    static conffile_struct c;
    static conference_struct e;
    fixallcnf(&run, path("cnames").c_str(), &c, &e);
    hostfaults.reads = -1;
    return run;
  }
};

// A walk of /a over a conference file of these bytes, and the code it ends with.
struct WalkCase {
  const char* name;
  string bytes;
  long reads;  // reads that succeed, -1 for all
  int16_t code;
};

// /a over a conference-names file of 65,536 blocks and more: a read that
// fails where the next block would start is reported as surely as a block
// more than kez serves, and a file that ends there is whole.
TEST_F(ConfFaultTest, PastTheLastConference) {
  const int64_t blocks = int64_t(cnfmax) + 1;
  static_assert((int64_t(cnfmax) + 1) * cnfblock % dosblockmax == 0, "the blocks end with a read");
  const string whole(size_t(blocks * cnfblock), '\r');  // every line 31 empty: no file areas
  const WalkCase cases[] = {
      {"65,536 blocks", whole, -1, exitok},
      {"a block more", whole + string(size_t(cnfblock), '\r'), -1, exiteof},
      {"a read error after the last block", whole + "more\r", long(whole.size() / dosblockmax), exiteof},
  };
  for (const auto& c : cases) {
    writefile(path("cnames"), c.bytes);
    EXPECT_EQ(walk(c.reads).worst.code, c.code) << c.name;
  }
}

// /a over a 15.x conference file: how the walk ends, and what it reports.
TEST_F(ConfFaultTest, WalkOverTheBinaryFile) {
  const BinaryEntry cnf = {"", "", ""};  // no file area: the walk alone
  const string three = binaryfile({cnf, cnf, cnf});
  string unterminated = three;
  unterminated.replace(size_t(binaryheader + binaryrecord + dirnameat), size_t(dirnamewidth), string(size_t(dirnamewidth), 'x'));
  const WalkCase cases[] = {
      {"three records", three, -1, exitok},
      {"a partial fourth", three + string(size_t(binaryrecord - 1), '\0'), -1, exitok},
      {"a header of 549", binaryfile({cnf}, binaryrecord + 1), -1, exiteof},
      {"no record", binaryfile({}), -1, exiteof},
      {"no header", "", -1, exiteof},
      {"a field without its NUL", unterminated, -1, exiteof},
      {"a read error at the second record", three, 2, exiteof},
  };
  writefile(path("cnames"), "");  // the text file, empty: never read
  for (const auto& c : cases) {
    writefile(path("cnames.@@@"), c.bytes);
    const run_struct& t = walk(c.reads);
    EXPECT_EQ(t.worst.code, c.code) << c.name;
    if (c.code != exitok) {
      EXPECT_EQ(t.worst.cause, path("cnames.@@@")) << c.name;
    }
  }
}

}  // namespace
