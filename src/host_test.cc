// DOS paths on this host, and which files open.
#include "host.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "testutil.h"

using std::string;

namespace {

// The host reads the drive variables once a run, with the drive map: a
// test that changes one reads them again, as a new run would.
void rereaddrives() {
  char cause[hostcausemax];
  hostreaddrives(cause, sizeof cause);
}
void setvar(const char* name, const string& value) {
#ifdef _WIN32
  _putenv_s(name, value.c_str());
#else
  setenv(name, value.c_str(), 1);
#endif
  rereaddrives();
}
void unsetvar(const char* name) {
#ifdef _WIN32
  _putenv_s(name, "");
#else
  unsetenv(name);
#endif
  rereaddrives();
}

class HostPathTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    std::filesystem::create_directories(path("PCB/Dir"));
    writefile(path("PCB/CNAMES"), "");
    writefile(path("PCB/Dir/DIR1"), "");
    setvar("KEZ_DRIVE_C", dir);
    setvar("KEZ_DRIVE_D", dir + "/PCB/");
    unsetvar("KEZ_DRIVE_E");
  }
  void TearDown() override {
    unsetvar("KEZ_DRIVE_C");
    unsetvar("KEZ_DRIVE_D");
    TempDirTest::TearDown();
  }
  // The host path, relative to the test's directory, or "<none>".
  string resolve(const string& dospath) {
    char out[hostpathmax];
    if (!hostpath(dospath.c_str(), out, sizeof out)) return "<none>";
    string s = out;
#ifdef _WIN32
    // "\\?\C:\Users\...": the long form of the test's directory, in backslashes.
    if (s.compare(0, 4, "\\\\?\\") == 0) s = s.substr(4);
    string d = dir;
    for (char& c : d)
      if (c == '/') c = '\\';
#else
    const string& d = dir;
#endif
    return s.compare(0, d.size(), d) == 0 ? s.substr(d.size()) : s;
  }
};

TEST(DosNameTest, TheNameDosOpens) {
  struct {
    const char* written;
    const char* dos;
  } cases[] = {
      {"CNAMES", "CNAMES"},
      {"CNAMES ", "CNAMES"},
      {"CNAMES.", "CNAMES"},
      {"CNAMES. . ", "CNAMES"},
      {"UPLOADSNEW.DIR", "UPLOADSN.DIR"},   // the name cut to 8
      {"A.DIRX", "A.DIR"},                  // the extension cut to 3
      {"LISTSLONG", "LISTSLON"},            // a directory's name alike
      {"ABCDEFGHIJ.TEXT  ", "ABCDEFGH.TEX"},
      {"R1      X", "R1      "},            // a cut leaves what it leaves: no second trim
      {"NAME .DIR", "NAME .DIR"},
      {"A.  .", "A"},
      {"MEN\x9a.DIR", "MEN\x9a.DIR"},       // bytes past 127 are the code page's, kept
      {"...", ""},
      {"", ""},
  };
  for (auto& c : cases) {
    char out[dosnamemax];
    size_t n = hostdosname(c.written, strlen(c.written), out);
    EXPECT_EQ(string(out), c.dos) << c.written;
    EXPECT_EQ(n, strlen(c.dos)) << c.written;
  }
}

// The command line split as CommandLineToArgvW splits it, which the DOS
// build follows for its command tail.
TEST(SplitArgsTest, AsWindowsSplitsThem) {
  struct {
    const char* line;
    std::vector<string> args;
  } cases[] = {
      {"", {}},
      {" \t ", {}},
      {"/pC:\\PCB\\PCBOARD.DAT /c1", {"/pC:\\PCB\\PCBOARD.DAT", "/c1"}},
      {"  /a\t/n  ", {"/a", "/n"}},
      {"\"/pC:\\PCB\\PCBOARD.DAT\" \"/c1\"", {"/pC:\\PCB\\PCBOARD.DAT", "/c1"}},
      {"\"/pC:\\MY PCB\\X\" /c2", {"/pC:\\MY PCB\\X", "/c2"}},  // a quoted space stays
      {"/p\"C:\\PCB\"\\X /c\"\"1", {"/pC:\\PCB\\X", "/c1"}},  // quotes inside an argument
      {"\"\" x", {"", "x"}},                                  // an empty argument
      {"a\\\\b c\\", {"a\\\\b", "c\\"}},                       // backslashes not before a quote
      {"a\\\\\"b c\"", {"a\\b c"}},                              // 2n before a quote: n, and the quote opens
      {"a\\\\\\\"b", {"a\\\"b"}},                                 // 2n+1: n and a literal quote
      {"\"a\"\"\"b\"", {"a\"b"}},                                   // three quotes in a row: one
      {"\"unended quote", {"unended quote"}},
  };
  for (const auto& c : cases) {
    char line[128];
    strcpy(line, c.line);
    char* argv[sizeof line / 2 + 1];
    int argc = hostsplitargs(line, argv);
    std::vector<string> got(argv, argv + argc);
    EXPECT_EQ(got, c.args) << "for [" << c.line << "]";
#ifdef _WIN32
    // And as Windows itself splits it, after a program name.
    std::wstring wide = L"kez.exe ";
    for (const char* q = c.line; *q; q++) wide += wchar_t(static_cast<unsigned char>(*q));
    int n = 0;
    wchar_t** w = CommandLineToArgvW(wide.c_str(), &n);
    ASSERT_NE(w, nullptr);
    std::vector<string> windows;
    for (int i = 1; i < n; i++) {
      string a;
      for (const wchar_t* q = w[i]; *q; q++) a += char(*q);
      windows.push_back(a);
    }
    LocalFree(w);
    EXPECT_EQ(got, windows) << "for [" << c.line << "], as CommandLineToArgvW splits it";
#endif
  }
}

#ifdef _WIN32
// Random lines of spaces, tabs, quotes, backslashes and letters, split both
// ways.
TEST(SplitArgsTest, AsCommandLineToArgvWOnRandomLines) {
  uint32_t seed = 16;
  const char pieces[] = {' ', '\t', '"', '"', '\\', '\\', 'a', 'b'};
  for (int round = 0; round < 3000; round++) {
    char line[128];
    seed = seed * 1103515245u + 12345u;
    int n = int(seed >> 16) % 40;
    for (int i = 0; i < n; i++) {
      seed = seed * 1103515245u + 12345u;
      line[i] = pieces[(seed >> 16) % sizeof pieces];
    }
    line[n] = '\0';
    std::wstring wide = L"kez.exe ";
    for (int i = 0; i < n; i++) wide += wchar_t(line[i]);
    char* argv[sizeof line / 2 + 1];
    std::string copy = line;
    int argc = hostsplitargs(line, argv);
    std::vector<string> got(argv, argv + argc);
    int wn = 0;
    wchar_t** w = CommandLineToArgvW(wide.c_str(), &wn);
    ASSERT_NE(w, nullptr);
    std::vector<string> windows;
    for (int i = 1; i < wn; i++) {
      string a;
      for (const wchar_t* q = w[i]; *q; q++) a += char(*q);
      windows.push_back(a);
    }
    LocalFree(w);
    ASSERT_EQ(got, windows) << "for [" << copy << "]";
  }
}
#endif

// An explanation stays one line whatever bytes its path holds, and a line
// too long for the buffer keeps its line end.
TEST(ExplainTest, OneLineAlways) {
  char out[16];
  // 0x80 to 0x9F act on a POSIX terminal (0x9B is CSI); on DOS and Windows
  // consoles they are code page 437 letters (0x9A is U with diaeresis).
  EXPECT_EQ(hostexplainline("a\nb\rc\x7f\x9a\x80\x9f\xa0", "\r\n", out, sizeof out), 12u);
  EXPECT_STREQ(out, hostc1controls ? "a?b?c????\xa0\r\n" : "a?b?c?\x9a\x80\x9f\xa0\r\n");
  EXPECT_EQ(hostexplainline("0123456789abcdefghij", "\n", out, sizeof out), 15u);
  EXPECT_STREQ(out, "0123456789abcd\n");
  EXPECT_EQ(hostexplainline("x", "\r\n", out, 2), 0u);
}

TEST(DosNameTest, CodePage437AsUtf8) {
  struct {
    const char* cp437;
    const char* utf8;
  } cases[] = {
      {"MEN\x9a.DIR", "MEN\xc3\x9c.DIR"},  // U+00DC
      {"\x80\xe1", "\xc3\x87\xc3\x9f"},    // U+00C7, U+00DF
      {"\xb0\xfe", "\xe2\x96\x91\xe2\x96\xa0"},  // U+2591, U+25A0
      {"\x9e", "\xe2\x82\xa7"},            // U+20A7
      {"\xff", "\xc2\xa0"},                 // U+00A0
      {"PLAIN.DIR", "PLAIN.DIR"},
  };
  for (auto& c : cases) {
    char out[32];
    size_t n = hostcp437utf8(c.cp437, strlen(c.cp437), out, sizeof out);
    EXPECT_EQ(string(out, n), c.utf8) << c.cp437;
  }
  char small[4];
  EXPECT_EQ(hostcp437utf8("\x9a\x9a", 2, small, sizeof small), 0u);  // 4 bytes and the NUL
  EXPECT_EQ(hostcp437utf8("\x9a", 1, small, sizeof small), 2u);
}

#ifndef _WIN32

TEST_F(HostPathTest, Drives) {
  struct {
    const char* dos;
    const char* host;
  } cases[] = {
      {"C:\\PCB\\CNAMES", "/PCB/CNAMES"},
      {"c:\\pcb\\cnames", "/PCB/CNAMES"},
      {"C:/pcb/dir/dir1", "/PCB/Dir/DIR1"},
      {"c:\\\\pcb\\.\\dir\\\\dir1", "/PCB/Dir/DIR1"},
      {"c:pcb\\cnames", "/PCB/CNAMES"},
      {"d:\\cnames", "/PCB/CNAMES"},
      {"c:\\pcb\\dir\\..\\cnames", "/PCB/CNAMES"},
      {"c:\\..\\..\\..\\pcb\\cnames", "/PCB/CNAMES"},  // ".." stops at the drive's root
      {"d:\\..\\cnames", "/PCB/CNAMES"},
      {"c:\\pcb\\missing\\x", "/PCB/missing/x"},
      {"c:\\", ""},
      {"e:\\pcb\\cnames", "<none>"},  // no KEZ_DRIVE_E
      {"", "<none>"},
  };
  for (auto& c : cases) EXPECT_EQ(resolve(c.dos), c.host) << c.dos;
  char small[8];
  EXPECT_FALSE(hostpath("c:\\pcb\\cnames", small, sizeof small));
}

TEST_F(HostPathTest, PathsWithoutADrive) {
  EXPECT_EQ(resolve(dir + "\\pcb\\CNAMES"), "/PCB/CNAMES");
  char cwd[hostpathmax];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  EXPECT_EQ(resolve("pcb\\dir\\dir1"), "./PCB/Dir/DIR1");
  EXPECT_EQ(resolve("pcb\\..\\pcb\\cnames"), "./PCB/../PCB/CNAMES");
  ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(HostPathTest, ExactNameFirstThenFirstInByteOrder) {
  writefile(path("PCB/list"), "");
  writefile(path("PCB/List"), "");
  writefile(path("PCB/LIST"), "");
  EXPECT_EQ(resolve("c:\\pcb\\list"), "/PCB/list");
  EXPECT_EQ(resolve("c:\\pcb\\List"), "/PCB/List");
  EXPECT_EQ(resolve("c:\\pcb\\lIsT"), "/PCB/LIST");
}

// A name costs the lookups it needs, no more: spelled as on disk (or as
// the board's files spell it, which kez holds lowercased), one look; in
// lower case over capitals on disk, two, once its directories are found
// (each directory on the way is looked up once a run); in some other case,
// the looks as spelled and then among its directory's names, which are read
// once for the run, for every name in it and the check for twins by case
// alike. Each directory on the way is read once a run for that check.
TEST_F(HostPathTest, TheLookupsANameCosts) {
  std::filesystem::create_directories(path("BOARD/LISTS"));
  std::filesystem::create_directories(path("Mixed"));
  for (const char* f : {"A.DIR", "B.DIR", "C.DIR", "D.DIR"}) writefile(path("BOARD/LISTS/") + f, "");
  for (const char* f : {"Games.Dir", "Files.Dir"}) writefile(path("Mixed/") + f, "");
  const struct {
    const char* name;
    const char* spelled;  // as the board's files spell it, where they gave it
    const char* opened;
    long looks, dirreads;
  } cases[] = {
      {"as on disk", nullptr, "C:\\BOARD\\LISTS\\A.DIR", 1, 3},  // the drive's root, BOARD and LISTS read for twins
      {"as on disk, its directories read", nullptr, "C:\\BOARD\\LISTS\\B.DIR", 1, 0},
      {"as the board's files spell it", "C:\\BOARD\\LISTS\\C.DIR", "c:\\board\\lists\\c.dir", 1, 0},
      {"lower case over capitals, its directories found", nullptr, "c:\\board\\lists\\d.dir", 7, 0},
      {"lower case over capitals", nullptr, "c:\\board\\lists\\a.dir", 2, 0},
      {"mixed case on disk", nullptr, "C:\\MIXED\\GAMES.DIR", 4, 1},
      {"mixed case on disk, its directory read", nullptr, "C:\\MIXED\\FILES.DIR", 2, 0},
  };
  for (const auto& c : cases) {
    if (c.spelled != nullptr) hostspelled(c.spelled);
    hostlookups = {0, 0};
    hostfile f = hostopenread(c.opened);
    EXPECT_NE(f, hostnofile) << c.name;
    if (f != hostnofile) hostclose(f);
    EXPECT_EQ(hostlookups.looks, c.looks) << c.name;
    EXPECT_EQ(hostlookups.dirreads, c.dirreads) << c.name;
  }
}

// A directory found once is not looked for again in the run, but one that
// has since gone or been renamed is: the path as it is now.
TEST_F(HostPathTest, ADirectoryRenamedDuringTheRun) {
  std::filesystem::create_directories(path("PCB/Lists"));
  writefile(path("PCB/Lists/A"), "");
  EXPECT_EQ(resolve("c:\\pcb\\lists\\a"), "/PCB/Lists/A");
  std::filesystem::rename(path("PCB/Lists"), path("PCB/LISTS"));
  EXPECT_EQ(resolve("c:\\pcb\\lists\\a"), "/PCB/LISTS/A");
  hostfile f = hostopenread("c:\\pcb\\lists\\a");
  EXPECT_NE(f, hostnofile);
  if (f != hostnofile) hostclose(f);
}

// Directories found stay kept for the run, however many were found before
// and after a path that is not there had them looked up afresh: a path
// through them is then one look again.
TEST_F(HostPathTest, DirectoriesKeptAfterAMissingPath) {
  for (int k = 0; k < 20; k++) {
    std::filesystem::create_directories(path("D" + std::to_string(k) + "/SUB"));
    writefile(path("D" + std::to_string(k) + "/SUB/F"), "");
    EXPECT_EQ(resolve("c:\\d" + std::to_string(k) + "\\sub\\F"), "/D" + std::to_string(k) + "/SUB/F");
  }
  EXPECT_EQ(resolve("c:\\d19\\sub\\missing"), "/D19/SUB/missing");
  EXPECT_EQ(resolve("c:\\d2\\sub\\F"), "/D2/SUB/F");
  hostlookups = {0, 0};
  EXPECT_EQ(resolve("c:\\d2\\sub\\F"), "/D2/SUB/F");
  EXPECT_EQ(hostlookups.looks, 1);
}

// A file made in a directory after its names were read for the run is
// found all the same, spelled in a case of its own; a name not there yet
// (an upload listing the board makes at its first upload) costs no read of
// a directory that has not changed, nor of one changed just now.
TEST_F(HostPathTest, AFileMadeDuringTheRun) {
  std::filesystem::create_directories(path("PCB/Lists"));
  writefile(path("PCB/Lists/Aa"), "");
  const auto now = std::filesystem::file_time_type::clock::now();
  std::filesystem::last_write_time(path("PCB/Lists"), now - std::chrono::hours(1));
  EXPECT_EQ(resolve("c:\\pcb\\lists\\aa"), "/PCB/Lists/Aa");
  hostlookups = {0, 0};
  EXPECT_EQ(resolve("c:\\pcb\\lists\\up.dir"), "/PCB/Lists/up.dir");
  EXPECT_EQ(hostlookups.dirreads, 0);
  writefile(path("PCB/Lists/Bb"), "");
  EXPECT_EQ(resolve("c:\\pcb\\lists\\bb"), "/PCB/Lists/Bb");
  EXPECT_EQ(hostlookups.dirreads, 1);
  writefile(path("PCB/Lists/Cc"), "");
  EXPECT_EQ(resolve("c:\\pcb\\lists\\cc"), "/PCB/Lists/Cc");
  EXPECT_EQ(hostlookups.dirreads, 2);
  // A name made in the tick of the clock the directory was read in leaves
  // its time as it was: it is found all the same.
  const auto read = std::filesystem::last_write_time(path("PCB/Lists"));
  writefile(path("PCB/Lists/Dd"), "");
  std::filesystem::last_write_time(path("PCB/Lists"), read);
  EXPECT_EQ(resolve("c:\\pcb\\lists\\dd"), "/PCB/Lists/Dd");
}

// Where the name as written is missing, the name DOS would open: trailing
// spaces and dots dropped, 8.3 cuts, for directories too; bytes past 127 raw
// first, then as the UTF-8 of their code page 437 characters. No third guess.
TEST_F(HostPathTest, NamesAsDosReadsThem) {
  writefile(path("PCB/UPLOADSN.DIR"), "");
  writefile(path("PCB/BOTHLONG.DIRX"), "");
  writefile(path("PCB/BOTHLONG.DIR"), "");
  std::filesystem::create_directories(path("PCB/LONGDIRE"));
  writefile(path("PCB/LONGDIRE/X"), "");
  writefile(path("PCB/MEN\xc3\x9c.DIR"), "");
  writefile(path("PCB/R\x9a"), "");
  writefile(path("PCB/R\xc3\x9c"), "");
  writefile(path("PCB/Short\xc3\x9cNa.Dir"), "");
  writefile(path("PCB/ABCDEFGH"), "");
  writefile(path("PCB/Mixed "), "");
  writefile(path("PCB/MIXED"), "");
  struct {
    const char* dos;
    const char* host;
  } cases[] = {
      {"c:\\pcb\\cnames ", "/PCB/CNAMES"},
      {"c:\\pcb\\cnames.", "/PCB/CNAMES"},
      {"c:\\pcb. \\cnames", "/PCB/CNAMES"},
      {"c:\\pcb\\uploadsnew.dir", "/PCB/UPLOADSN.DIR"},
      {"c:\\pcb\\bothlong.dirx", "/PCB/BOTHLONG.DIRX"},     // the exact name wins
      {"c:\\pcb\\longdirectory\\x", "/PCB/LONGDIRE/X"},
      {"c:\\pcb\\men\x9a.dir", "/PCB/MEN\xc3\x9c.DIR"},
      {"c:\\pcb\\r\x9a", "/PCB/R\x9a"},                    // raw before UTF-8
      {"c:\\pcb\\short\x9aname.dir", "/PCB/Short\xc3\x9cNa.Dir"},  // cut, then UTF-8, any case
      {"c:\\pcb\\abcdefghi.j", "/PCB/abcdefghi.j"},          // ABCDEFGH.J: missing, so not found
      {"c:\\pcb\\mixed ", "/PCB/Mixed "},  // the name as written, in any case, before DOS's name
  };
  for (auto& c : cases) EXPECT_EQ(resolve(c.dos), c.host) << c.dos;
}

TEST_F(HostPathTest, OnlyRegularFilesOpen) {
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
  hostfile f = hostopenread("c:\\pcb\\cnames");
  EXPECT_NE(f, hostnofile);
  hostclose(f);
  f = hostopenupdate("c:\\pcb\\dir\\dir1");
  EXPECT_NE(f, hostnofile);
  hostclose(f);
  // None of these may block or open.
  for (const char* p : {"c:\\pcb", "c:\\pcb\\dir", "c:\\fifo", "c:\\missing", "/dev/null", "/dev/zero", ""}) {
    EXPECT_EQ(hostopenread(p), hostnofile) << p;
    EXPECT_EQ(hostopenupdate(p), hostnofile) << p;
  }
}

#else  // Windows, where a DOS path is native and case is the file system's

// Every path in the \\?\ form, which takes it as written, past MAX_PATH.
TEST_F(HostPathTest, Drives) {
  struct {
    const char* dos;
    const char* host;
  } cases[] = {
      {"C:\\PCB\\CNAMES", "\\PCB\\CNAMES"},
      {"c:/pcb//dir/./dir1", "\\pcb\\dir\\dir1"},
      {"c:pcb\\cnames", "\\pcb\\cnames"},
      {"d:\\cnames", "\\PCB\\cnames"},
      {"c:\\..\\..\\pcb\\cnames", "\\pcb\\cnames"},  // ".." stops at the drive's root
      {"c:\\", "\\"},
      {"e:\\pcb\\cnames", "e:\\pcb\\cnames"},  // no KEZ_DRIVE_E: the native drive
      {"e:\\..\\pcb", "e:\\pcb"},
      {"\\\\.\\pipe\\kez", "<none>"},
      {"\\\\?\\c:\\pcb", "<none>"},
      {"", "<none>"},
  };
  for (auto& c : cases) EXPECT_EQ(resolve(c.dos), c.host) << c.dos;
  string relative = resolve("pcb\\cnames");
  EXPECT_EQ(relative.substr(1, 2), ":\\") << relative;  // from the current directory
  EXPECT_EQ(relative.substr(relative.size() - 11), "\\pcb\\cnames") << relative;
}

// A drive root as long as Windows allows, and one given in the \\?\ form.
TEST_F(HostPathTest, LongRoots) {
  string deep = dir;
  for (int i = 0; i < 7; i++) deep += "/" + string(40, char('a' + i));  // past 260 characters
  std::filesystem::create_directories(deep + "/PCB");
  writefile(deep + "/PCB/CNAMES", "x");
  setvar("KEZ_DRIVE_F", deep);
  hostfile f = hostopenread("f:\\pcb\\cnames");
  EXPECT_NE(f, hostnofile) << "a root of " << deep.size() << " characters";
  hostclose(f);
  string longform = "\\\\?\\" + dir;
  for (char& c : longform)
    if (c == '/') c = '\\';
  setvar("KEZ_DRIVE_G", longform);
  f = hostopenread("g:\\pcb\\cnames. ");  // the long form drops no trailing dot or space itself
  EXPECT_NE(f, hostnofile);
  hostclose(f);
  unsetvar("KEZ_DRIVE_F");
  unsetvar("KEZ_DRIVE_G");
  // The test's directory is removed by paths under MAX_PATH: each deep
  // name is cut to one letter first, from the top.
  string at = dir;
  for (int i = 0; i < 7; i++) {
    std::filesystem::rename(at + "/" + string(40, char('a' + i)), at + "/" + char('a' + i));
    at += "/" + string(1, char('a' + i));
  }
}

// The bytes of a path are the board's code page (437 here), never the ANSI
// one: 0x9A is U+00DC, never U+0161. Where a name is missing as written, the
// name DOS would open.
TEST_F(HostPathTest, NamesAsDosReadsThem) {
  auto make = [&](const char* utf8) { std::ofstream(std::filesystem::u8path(path(utf8))) << "x"; };
  make("PCB/UPLOADSN.DIR");
  make("PCB/BOTHLONG.DIRX");
  make("PCB/BOTHLONG.DIR");
  std::filesystem::create_directories(path("PCB/LONGDIRE"));
  make("PCB/LONGDIRE/X");
  make("PCB/MEN\xc3\x9c.DIR");
  make("PCB/MEN\xc5\xa1.DIR");
  struct {
    const char* dos;
    const char* host;
  } cases[] = {
      {"c:\\pcb\\cnames ", "\\pcb\\cnames"},
      {"c:\\pcb\\cnames.", "\\pcb\\cnames"},
      {"c:\\pcb. \\cnames", "\\pcb\\cnames"},
      {"c:\\pcb\\uploadsnew.dir", "\\pcb\\uploadsn.dir"},
      {"c:\\pcb\\bothlong.dirx", "\\pcb\\bothlong.dirx"},  // the exact name wins
      {"c:\\pcb\\longdirectory\\x", "\\pcb\\longdire\\x"},
      {"c:\\pcb\\men\x9a.dir", "\\pcb\\men\xc3\x9c.dir"},
      {"c:\\pcb\\uploads.dir", "\\pcb\\uploads.dir"},  // no guess past DOS's: not found
  };
  for (auto& c : cases) EXPECT_EQ(resolve(c.dos), c.host) << c.dos;
  hostfile f = hostopenupdate("c:\\pcb\\men\x9a.dir");
  ASSERT_NE(f, hostnofile);
  hostclose(f);
}

TEST_F(HostPathTest, OnlyRegularFilesOpen) {
  hostfile f = hostopenread("c:\\pcb\\cnames");
  EXPECT_NE(f, hostnofile);
  hostclose(f);
  f = hostopenupdate("C:\\PCB\\DIR\\DIR1");
  EXPECT_NE(f, hostnofile);
  hostclose(f);
  for (const char* p : {"c:\\pcb", "c:\\missing", "NUL", "c:\\pcb\\con.txt", "COM1", "lpt2.dir", "COM1:", "NUL:",
                        "c:\\pcb\\aux ", "c:nul", "\\\\.\\pipe\\kez", "\\\\.\\c:\\pcb\\cnames", ""}) {
    EXPECT_EQ(hostopenread(p), hostnofile) << p;
    EXPECT_EQ(hostopenupdate(p), hostnofile) << p;
  }
}


// Another program holds the file without sharing it: kez tries again for
// hostsharewaitms, and opens it once the other lets go.
TEST_F(HostPathTest, HeldFilesAreTriedAgain) {
  const string name = path("PCB/CNAMES");
  const std::wstring held(name.begin(), name.end());
  HANDLE h = CreateFileW(held.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ULONGLONG start = GetTickCount64();
  EXPECT_EQ(hostopenread("c:\\pcb\\cnames"), hostnofile);
  ULONGLONG took = GetTickCount64() - start;
  EXPECT_GE(took, ULONGLONG(hostsharewaitms) - 100);
  EXPECT_LT(took, ULONGLONG(hostsharewaitms) + 2000);
  // Let go after half a second, from another thread, while kez waits.
  HANDLE closer = CreateThread(
      nullptr, 0,
      [](void* p) -> DWORD {
        Sleep(500);
        CloseHandle(static_cast<HANDLE>(p));
        return 0;
      },
      h, 0, nullptr);
  ASSERT_NE(closer, nullptr);
  start = GetTickCount64();
  hostfile f = hostopenupdate("c:\\pcb\\cnames");
  took = GetTickCount64() - start;
  WaitForSingleObject(closer, INFINITE);
  CloseHandle(closer);
  EXPECT_NE(f, hostnofile);
  if (f != hostnofile) hostclose(f);
  EXPECT_GE(took, ULONGLONG(400));
  EXPECT_LT(took, ULONGLONG(hostsharewaitms));
}
#endif

// What a 15.x board's CNAMES.@@@ is looked for with: anything found as an
// open would find it counts, a directory too (which then fails to open,
// with no going back to the text file); nothing there, or no way to name
// it, does not.
TEST_F(HostPathTest, WhatExists) {
  struct {
    const char* dos;
    bool there;
  } cases[] = {
      {"c:\\pcb\\cnames", true},  {"C:\\PCB\\CNAMES", true},  {"d:\\Dir\\dir1", true},
      {"c:\\pcb\\dir", true},     {"c:\\pcb\\cnames.@@@", false}, {"c:\\gone\\cnames", false},
      {"c:\\pcb\\cnames\\x", false}, {"q:\\pcb\\cnames", false}, {"", false},
  };
  for (auto& c : cases) EXPECT_EQ(hostexists(c.dos), c.there) << c.dos;
}

// A run of the directory list goes on at the byte where the last stopped.
TEST_F(HostPathTest, SeekThenRead) {
  writefile(path("PCB/CNAMES"), "0123456789");
  hostfile f = hostopenread("c:\\pcb\\cnames");
  ASSERT_NE(f, hostnofile);
  char got[8] = {};
  EXPECT_TRUE(hostseek(f, 7));
  EXPECT_EQ(hostread(f, got, 8), 3);
  EXPECT_STREQ(got, "789");
  EXPECT_TRUE(hostseek(f, 20));  // past the end: nothing more to read
  EXPECT_EQ(hostread(f, got, 8), 0);
  EXPECT_FALSE(hostseek(f, -1));
  hostclose(f);
}

}  // namespace

namespace {

// A relative path joined to a directory as DOS joins them: "." passed
// over, ".." no higher than the root, the names of a DOS form in capitals.
TEST(HostJoin, AsDosJoinsThem) {
  const struct {
    const char* dir;
    const char* path;
    const char* joined;
  } cases[] = {
      {"C:\\PCB", "..\\main\\cnames", "C:\\MAIN\\CNAMES"},
      {"C:\\PCB\\NODE1", "..\\GEN\\DIR3", "C:\\PCB\\GEN\\DIR3"},
      {"C:\\", "..\\..\\x", "C:\\X"},
      {"C:\\PCB\\", ".\\a\\.\\b", "C:\\PCB\\A\\B"},
      {"C:\\PCB", "", "C:\\PCB"},
      {"/home/bbs", "..\\main\\cnames", "/home/main/cnames"},
      {"/", "../../x", "/x"},
      {"/srv/bbs/c/PCB/NODE1", "..\\PCBOARD.DAT", "/srv/bbs/c/PCB/PCBOARD.DAT"},
      {"Z:\\tmp\\c\\PCB", "..\\gen\\dir3", "Z:\\tmp\\c\\GEN\\DIR3"},
  };
  for (const auto& c : cases) {
    char out[hostpathmax];
    hostjoin(c.dir, c.path, out, sizeof out);
    EXPECT_STREQ(out, c.joined) << c.dir << " " << c.path;
  }
  char small[8];
  hostjoin("C:\\PCB", "..\\main\\cnames", small, sizeof small);
  EXPECT_STREQ(small, "C:\\MAIN");  // cut to fit
}

}  // namespace
