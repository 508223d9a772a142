// The main configuration file: its line 31 names the conference-names file.
#include "config.h"

#include "conffile.h"

bool readdrives(run_struct* run) {
  char cause[hostcausemax];  // on the stack: the stages after it need none of it
  return hostreaddrives(cause, sizeof cause) || failed(run, exitopen, cause);
}

bool readnthline(dostext_struct* f, int64_t wanted, char* out, int64_t* got) {
  char textline[pathmax];
  if (got != nullptr) *got = 0;
  if (wanted < 1) return false;
  for (int64_t line = 0; line < wanted; line++) {
    if (!dosgets(f, textline, pathmax)) {
      if (got != nullptr) *got = line;
      return false;
    }
  }
  keepname(textline, out);
  return true;
}

// An empty name opens nothing, and the host layer cannot tell where it came
// from: the stage that read it says so. A file whose reads fail has had its
// reason told by the host layer.
bool readpcbdat(run_struct* run, char* cnames) {
  const char* pcbdat = run->pcbdat;
  if (pcbdat[0] == '\0')
    explain("no /p was given: name the board's main configuration file, as in /pC:\\PCB\\PCBOARD.DAT.");
  dostext_struct f;
  if (!dosopen(&f, pcbdat)) return failed(run, exitopen, pcbdat);
  int64_t got = 0;
  const bool ok = readnthline(&f, nameline, cnames, &got);
  const bool readerror = f.failed;
  dosclose(&f);
  if (readerror) return failed(run, exiteof, pcbdat);
  if (!ok) {
    explain(pcbdat, " holds ", got, " lines, and its line 31 names the conference-names file.");
    explain("/p must name the board's main configuration file, PCBOARD.DAT.");
    return failed(run, exiteof, pcbdat);
  }
  if (cnames[0] == '\0') explain("line 31 of ", pcbdat, " is empty: it names no conference-names file.");
  return true;
}
