// DOS paths on this host, and which files open.
#include "host.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "testutil.h"

using std::string;

namespace {

void setvar(const char* name, const string& value) {
#ifdef _WIN32
  _putenv_s(name, value.c_str());
#else
  setenv(name, value.c_str(), 1);
#endif
}
void unsetvar(const char* name) {
#ifdef _WIN32
  _putenv_s(name, "");
#else
  unsetenv(name);
#endif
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
    return s.compare(0, dir.size(), dir) == 0 ? s.substr(dir.size()) : s;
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

TEST_F(HostPathTest, Drives) {
  struct {
    const char* dos;
    const char* host;
  } cases[] = {
      {"C:\\PCB\\CNAMES", "\\PCB\\CNAMES"},
      {"c:/pcb//dir/./dir1", "\\pcb\\dir\\dir1"},
      {"c:pcb\\cnames", "\\pcb\\cnames"},
      {"d:\\cnames", "/PCB\\cnames"},
      {"c:\\..\\..\\pcb\\cnames", "\\pcb\\cnames"},  // ".." stops at the drive's root
      {"c:\\", "\\"},
      {"e:\\pcb\\cnames", "e:\\pcb\\cnames"},  // no KEZ_DRIVE_E: the native drive
      {"pcb\\cnames", "pcb\\cnames"},
      {"", "<none>"},
  };
  for (auto& c : cases) EXPECT_EQ(resolve(c.dos), c.host) << c.dos;
}

TEST_F(HostPathTest, OnlyRegularFilesOpen) {
  hostfile f = hostopenread("c:\\pcb\\cnames");
  EXPECT_NE(f, hostnofile);
  hostclose(f);
  f = hostopenupdate("C:\\PCB\\DIR\\DIR1");
  EXPECT_NE(f, hostnofile);
  hostclose(f);
  for (const char* p : {"c:\\pcb", "c:\\missing", "NUL", "c:\\pcb\\con.txt", "COM1", "lpt2.dir",
                        "\\\\.\\pipe\\kez", ""}) {
    EXPECT_EQ(hostopenread(p), hostnofile) << p;
    EXPECT_EQ(hostopenupdate(p), hostnofile) << p;
  }
}

#endif

}  // namespace
