// DOS paths on this host, and which files open.
#include "host.h"

#include <cstdlib>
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
