// The command line, called directly. What the program prints and how it
// exits is tested end to end in tests/blackbox.sh.
#include "cmdline.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

using std::string;
using std::vector;

namespace {

// The switches that stand alone, as letters: "an" for /a and /n.
string alone(const run_struct& run) {
  return string(run.all ? "a" : "") + (run.look ? "n" : "") + (run.upload ? "u" : "") + (run.show ? "l" : "");
}

// readcmdline over kez and these arguments, from a fresh run.
bool readargs(vector<string> args, run_struct* run) {
  vector<char*> argv{const_cast<char*>("kez")};
  for (string& a : args) argv.push_back(&a[0]);
  *run = run_struct{};
  return readcmdline(int(argv.size()), argv.data(), run);
}

struct CmdCase {
  vector<string> args;
  string pcbdat;
  int32_t cnfnum;
  string alone = "";
};

TEST(ReadCmdLine, Switches) {
  const CmdCase cases[] = {
      {{"/PC:\\PCB\\PCBOARD.DAT"}, "c:\\pcb\\pcboard.dat", 0},
      {{"/C4"}, "", 4},
      {{"/c4", "/pd:\\x"}, "d:\\x", 4},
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
      {{"/px", "p:\\x", "c5"}, "x", 0},  // passed over beside a /p
      {{"/pa", "/pb"}, "b", 0},
      {{"/p c:\\my dir\\x"}, "c:\\my", 0},
      {{"/p\tb"}, "b", 0},
      {{"/p" + string(127, 'x')}, string(127, 'x'), 0},
      {{"/a"}, "", 0, "a"},
      {{"/N"}, "", 0, "n"},
      {{"/A", "/n"}, "", 0, "an"},
      {{"/c4", "/a"}, "", 4, "a"},
      {{"/u", "/L"}, "", 0, "ul"},
      // Run together, DOS style: split after a switch that stands alone
      // and after /c's number; /p and /e take the rest.
      {{"/n/l"}, "", 0, "nl"},
      {{"/a/n/u"}, "", 0, "anu"},
      {{"/c4/n"}, "", 4, "n"},
      {{"/c4/n/c5"}, "", 5, "n"},
      {{"/pc:\\x/n"}, "c:\\x/n", 0},
      {{"/n/pc:\\x"}, "c:\\x", 0, "n"},
      {{"/c4x/n"}, "", 4},  // after the number's end, the rest passed over
  };
  for (const CmdCase& c : cases) {
    static run_struct run;
    EXPECT_TRUE(readargs(c.args, &run));
    string shown;
    for (const string& a : c.args) shown += a + " ";
    EXPECT_EQ(run.pcbdat, c.pcbdat) << shown;
    EXPECT_EQ(run.cnfnum, c.cnfnum) << shown;
    EXPECT_EQ(alone(run), c.alone) << shown;
  }
}

// What would silently change the job is refused, and leaves what the
// switches before it set; the switches that look alike are taken.
TEST(ReadCmdLine, Refusals) {
  const struct {
    const char* arg;
    int16_t code;
    int32_t cnfnum;
  } cases[] = {
      {"/c", exitrefused, 9},     {"/cx", exitrefused, 9},   {"/cgames", exitrefused, 9}, {"/c-", exitrefused, 9},
      {"/c+", exitrefused, 9},    {"/c -x", exitrefused, 9}, {"/c\t", exitrefused, 9},   {"-c1", exitrefused, 9},
      {"-n", exitrefused, 9},     {"-", exitrefused, 9},     {"--dry-run", exitrefused, 9}, {"-/c1", exitrefused, 9},
      {"/c+4", exitok, 4},        {"/c-1", exitok, -1},      {"/c 7", exitok, 7},         {"/C4X", exitok, 4},
      {"p:\\x", argignored, 9}, {"c-1", argignored, 9},
      // A switch kez does not know, or none after the slash: passed over,
      // a /b typed for /n would repair every listing.
      {"/b", exitrefused, 9},     {"/x", exitrefused, 9},    {"/m", exitrefused, 9},      {"/x-1", exitrefused, 9},
      {"/-c1", exitrefused, 9},   {"/", exitrefused, 9},     {"//", exitrefused, 9},      {"//c5", exitrefused, 9},
      {"/1", exitrefused, 9},     {"/ pa", exitrefused, 9},  {"/x/n", exitrefused, 9},    {"/c4/", exitrefused, 4},
      {"/?x", exitrefused, 9},
      // A switch that stands alone, with more after it: passed over, each
      // would run another job.
      {"/nl", exitrefused, 9},    {"/new", exitrefused, 9},  {"/all", exitrefused, 9},    {"/an", exitrefused, 9},
      {"/uu", exitrefused, 9},    {"/look", exitrefused, 9}, {"/a1", exitrefused, 9},     {"/n ", exitrefused, 9},
      {"/p", exitrefused, 9},     {"/p ", exitrefused, 9},
      {"/e", exitrefused, 9},     {"/e ", exitrefused, 9},
  };
  for (const auto& c : cases) {
    string arg = c.arg;
    static run_struct run;
    run = run_struct{};
    run.cnfnum = 9;
    EXPECT_EQ(readswitch(&arg[0], &run), c.code) << c.arg;
    EXPECT_EQ(run.cnfnum, c.cnfnum) << c.arg;
    EXPECT_EQ(alone(run), "") << c.arg;
  }
  string longpath = "/p" + string(128, 'x');
  static run_struct run;
  run = run_struct{};
  EXPECT_EQ(readswitch(&longpath[0], &run), exitopen);
  string longlog = "/e" + string(128, 'x');
  EXPECT_EQ(readswitch(&longlog[0], &run), exitrefused);
  // The switch at fault, for the refusal's words.
  const struct {
    const char* arg;
    char fault;
  } faults[] = {{"-n", '-'},     {"/cx", 'c'}, {"/e", 'e'}, {"/p", 'p'},    {"/a/nl", 'n'},
                {"/c1/all", 'a'}, {"/B", 'b'},  {"/", '\0'}, {"/c1/9", '9'}, {"/n/?", '?'}};
  for (const auto& f : faults) {
    string arg = f.arg;
    char fault = 0;
    EXPECT_EQ(readswitch(&arg[0], &run, &fault), exitrefused) << f.arg;
    EXPECT_EQ(fault, f.fault) << f.arg;
  }
}

// Every argument is read before the first at fault is refused: it is the
// cause, and a log named after it keeps the refusal. (The logs are on a
// drive no test maps: none is made.)
TEST(ReadCmdLine, TheFirstArgumentAtFaultAfterEveryArgumentRead) {
  const struct {
    vector<string> args;
    string cause;
    const char* log;
  } cases[] = {
      {{"/pc:\\x", "/b", "/eQ:\\PCB\\KEZ.LOG"}, "/b", "q:\\pcb\\kez.log"},
      {{"/eQ:LOG", "/pc:\\x", "/nl", "/x"}, "/nl", "q:log"},
      {{"/pc:\\x", "/p", "C:\\PCB\\PCBOARD.DAT"}, "/p", ""},
      {{"/pc:\\x", "/e", "/eQ:\\LOG"}, "/e", "q:\\log"},
      {{"/pc:\\x", "/n", "/e" + string(128, 'x')}, "/e" + string(125, 'x'), ""},
  };
  for (const auto& c : cases) {
    static run_struct run;
    EXPECT_FALSE(readargs(c.args, &run)) << c.args[1];
    EXPECT_EQ(run.worst.code, exitrefused) << c.args[1];
    EXPECT_EQ(run.worst.cause, c.cause) << c.args[1];
    EXPECT_STREQ(run.log, c.log) << c.args[1];
  }
}

TEST(ReadCmdLine, TheLog) {
  char arg[] = "/eC:\\PCB\\KEZ.LOG";
  char* argv[] = {const_cast<char*>("kez"), const_cast<char*>("/pc:\\pcboard.dat"), arg};
  static run_struct run;
  run = run_struct{};
  EXPECT_TRUE(readcmdline(3, argv, &run));
  EXPECT_STREQ(run.log, "c:\\pcb\\kez.log");
}

TEST(ReadCmdLine, LowercasesTheArgumentsInPlace) {
  char arg[] = "/PD:\\PCB\\X.DAT";
  char* argv[] = {const_cast<char*>("kez"), arg};
  static run_struct run;
  run = run_struct{};
  readcmdline(2, argv, &run);
  EXPECT_STREQ(arg, "/pd:\\pcb\\x.dat");
}

// Without a /p the board is PCBDAT's or the current directory's: an
// argument passed over may be the /p meant, mistyped, and is refused.
TEST(ReadCmdLine, WithoutPAnArgumentPassedOverIsRefused) {
  const struct {
    vector<string> args;
    bool ok;
  } cases[] = {
      {{"\\pC:\\PCB\\PCBOARD.DAT", "/c1"}, false},
      {{"/c1", "p:\\x"}, false},
      {{"/x5"}, false},
      {{"/c1", "/a"}, true},
      {{"/px", "p:\\x"}, true},
  };
  for (const auto& c : cases) {
    static run_struct run;
    EXPECT_EQ(readargs(c.args, &run), c.ok) << c.args[0];
    if (!c.ok) {
      EXPECT_EQ(run.worst.code, exitrefused) << c.args[0];
      EXPECT_NE(string(run.worst.cause).find(c.args[0] == "/c1" ? c.args[1] : c.args[0]), string::npos) << c.args[0];
    }
  }
}

}  // namespace
