// The main configuration file: its line 31 names the conference-names file.
#include "config.h"

#include <cstdlib>
#include <cstring>

#include "conffile.h"
#include "relative.h"

bool readdrives(run_struct* run) {
  char cause[hostcausemax];  // on the stack: the stages after it need none of it
  return hostreaddrives(cause, sizeof cause) || failed(run, exitopen, cause);
}

bool readnthline(dostext_struct* f, int64_t wanted, char* out, int64_t* got, int64_t* text) {
  int64_t len, textlen = 0, line = 0;
  out[0] = '\0';
  while (line < wanted && dosgetline(f, out, pathmax, &len, &textlen)) line++;
  if (got != nullptr) *got = line;
  if (text != nullptr) *text = textlen;
  return wanted >= 1 && line == wanted;
}

namespace {

// Without a /p, the main configuration file the board itself reads: the one
// PCBDAT names, else PCBOARD.DAT in the current directory. Where neither is
// there, the path stays empty, which opens nothing.
bool findpcbdat(run_struct* run) {
  const char* named = getenv("PCBDAT");
  if (named != nullptr && named[0] != '\0') {
    if (strlen(named) > size_t(pathmax - 1)) {
      explain("the path PCBDAT names", toolong, ".");
      return failed(run, exitopen, "PCBDAT");
    }
    hostspelled(strcpy(run->pcbdat, named));
    lowercase(run->pcbdat);
    return true;
  }
  constexpr const char* here = "PCBOARD.DAT";
  if (hostexists(here)) {
    hostspelled(here);
    lowercase(strcpy(run->pcbdat, here));
    return true;
  }
  run->pcbdat[0] = '\0';
  explain("no /p was given, PCBDAT is not set, and ", where(here),
          " is not there: name the board's main configuration file, as in /pC:\\PCB\\PCBOARD.DAT.");
  return true;
}

}  // namespace

// An empty name opens nothing, and the host layer cannot tell where it came
// from: the stage that read it says so. A file whose reads fail has had its
// reason told by the host layer.
bool readpcbdat(run_struct* run, char* cnames) {
  if (!run->pcbdatgiven && !findpcbdat(run)) return false;
  const char* pcbdat = run->pcbdat;
  dostext_struct f;
  if (!dosopen(&f, pcbdat)) {
    bool advised;
    if (const char* from = fromhere(run, pcbdat, &advised))
      explain(run->pcbdatgiven ? "/p names " : "PCBDAT names ", pcbdat, from, ".");
    return failed(run, exitopen, pcbdat);
  }
  int64_t got = 0, text = 0;
  const bool read = readnthline(&f, nameline, cnames, &got, &text);
  const bool readerror = f.failed;
  dosclose(&f);
  if (readerror) return failed(run, exiteof, pcbdat);
  if (!read) {
    if (!explainctrlz(&f, pcbdat, got)) {
      explain(where(pcbdat), " holds ", got, linesword(got), ", and its line 31 names the conference-names file.");
      explain("/p must name the board's main configuration file, PCBOARD.DAT.");
    }
    return failed(run, exiteof, pcbdat);
  }
  keepline(cnames, text, nameline, pcbdat, "", cnameswidth, cnames);
  if (cnames[0] == '\0')
    explain("line 31 of ", where(pcbdat), " is empty: it names no conference-names file", correctit);
  return true;
}
