// The command line: the switches a run takes, its usage and its version.
#ifndef KEZ_CMDLINE_H
#define KEZ_CMDLINE_H

#include <cstdint>

#include "run.h"

// The usage, as a run with no arguments and a refused one print it: the
// command, its example, and the other switches with their help lines.
void usage();

// "/?", "/h", "/help", "-h", "-?" or "--help" anywhere: the banner and the
// help (the usage with each switch on a line of its own, and what the host
// adds), the screen left as it is, whatever else the line holds; else
// "--version": one line, kez and its version. Before the screen is cleared.
// False where it printed either: the run ends there, with exit code 0.
bool readhelp(int argc, char** argv, run_struct* run);

// One argument: lowercases it and applies the switches it holds, one or
// several run together ("/n/l", "/c4/n"). exitok, or argignored for an
// argument that is no switch (no slash first), else the code that ends the
// run: exitopen when a /p path does not fit run->pcbdat, exitrefused for an
// argument that begins with "-", a slash with no letter of a switch kez
// has after it ("/b", "/", "/1"), a /c with no number (no digit once white
// space and a sign are passed over), a switch that stands alone with more
// after it ("/nl", "/new"), and a /p or an /e with no path (an /e's too
// long too). fault, where given, is then the switch at fault: '-', or the
// byte after its slash.
constexpr int16_t argignored = -2;
int16_t readswitch(char* arg, run_struct* run, char* fault = nullptr);

// Every argument in turn, then the first at fault, if any, refused. With
// none at all, the usage: the run ends with 0.
bool readcmdline(int argc, char** argv, run_struct* run);

#endif
