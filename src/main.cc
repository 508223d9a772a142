// kez /p<pcboard.dat> /c<conference> [/a] [/n] [/u] [/l] [/e<log>]
//
// Follows the board's main configuration file to the conference-names file
// (or on a 15.x board the binary one beside it), that to the conference's
// directory list, and repairs every listing the list names. Each stage
// takes the run and goes on from the last one's result; the first that
// fails ends the run, which ends in one place.
#include "boardfiles.h"
#include "cmdline.h"
#include "conffile.h"
#include "config.h"
#include "repair.h"
#include "run.h"

namespace {

// Cut short, the command line could name another file or conference.
bool readcmdlinewhole(run_struct* run) {
  if (hostcmdlinewhole()) return true;
  explain("DOS passes on 126 characters of a command line at most, and this one has that many: a switch or a path ",
          "at its end may be cut off.");
  explain("shorten it: give shorter paths, or set PCBDAT and leave out /p.");
  return failed(run, exitrefused, "a command line DOS may have cut: 126 characters or more");
}

// The log (/e) from here on, once the drives are mapped, which it may be on
// (a command line refused has set it itself, to log its refusal): a
// command line cut short is not logged, since the line itself, and so the
// log's path, is in doubt, nor a drive map that fails.
bool keeplog(run_struct* run) {
  hostlogto(run->log);
  return true;
}

// The conference /c names, or every one with /a (a /c beside /a has no
// say), and their listings. The conference file and the entry it is read
// into are off the stack, which is small on DOS.
bool fixconferences(run_struct* run, const char* cnames) {
  static conffile_struct conf;
  static conference_struct e;
  if (run->all) return fixallcnf(run, cnames, &conf, &e);
  return readcnames(run, cnames, &conf, &e) && fixpcbdir(run, &e);
}

}  // namespace

int main(int argc, char** argv) {
  static run_struct run;  // with its table of the listings seen, too large for the stack
  char cnames[pathmax];

  hoststart();
  argv = hostargs(argc, argv);
  hostkeepargs(argc, argv);
  // Asked for the usage or the version, the screen stays as it is.
  if (readhelp(argc, argv, &run)) {
    hostclearconsole();
    banner();
    readcmdlinewhole(&run) && readcmdline(argc, argv, &run) && readdrives(&run) && keeplog(&run) &&
        readpcbdat(&run, cnames) && keepboardfiles(&run, cnames) && fixconferences(&run, cnames);
  }
  endrun(&run);
}
