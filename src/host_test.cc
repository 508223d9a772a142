// DOS paths on this host, and which files open.
#include "host.h"

#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "testutil.h"

using std::string;

namespace {

class HostPathTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    mkdir(path("PCB").c_str(), 0755);
    mkdir(path("PCB/Dir").c_str(), 0755);
    writefile(path("PCB/CNAMES"), "");
    writefile(path("PCB/Dir/DIR1"), "");
    setenv("KEZ_DRIVE_C", dir.c_str(), 1);
    setenv("KEZ_DRIVE_D", (dir + "/PCB/").c_str(), 1);
    unsetenv("KEZ_DRIVE_E");
  }
  void TearDown() override {
    unsetenv("KEZ_DRIVE_C");
    unsetenv("KEZ_DRIVE_D");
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

}  // namespace
