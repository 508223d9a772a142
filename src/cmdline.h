// The command line: the switches a run takes, its usage and its version.
#ifndef KEZ_CMDLINE_H
#define KEZ_CMDLINE_H

#include <cstdint>

#include "run.h"

// "/?", "/h", "-h", "-?" or "--help" anywhere: the banner and the usage,
// and the screen left as it is, whatever else the line holds; else
// "--version": one line, kez and its version. Before the screen is cleared.
// False where it printed either: the run ends there, with exit code 0.
bool readhelp(int argc, char** argv, run_struct* run);

// One argument: lowercases it and applies the switches it holds, one or
// several run together ("/n/l", "/c4/n"). exitok, or argignored where it
// holds one that is no switch kez knows, else the code that ends the run:
// exitopen when a /p path does not fit run->pcbdat, exitrefused for an
// argument that begins with "-", a /c with no number (no digit once white
// space and a sign are passed over), a switch that stands alone with more
// after it ("/nl", "/new"), and an /e with no path or one too long. fault,
// where given, is then the switch at fault: '-', or its letter.
constexpr int16_t argignored = -2;
int16_t readswitch(char* arg, run_struct* run, char* fault = nullptr);

// Every argument in turn. With none at all, the usage: the run ends with 0.
bool readcmdline(int argc, char** argv, run_struct* run);

#endif
