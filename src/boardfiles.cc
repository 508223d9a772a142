// The board's own files, kept by their identity for the run.
#include "boardfiles.h"

#include <cstring>

#include "conffile.h"

namespace {

// The identity of the file f just opened from dospath, or with f hostnofile
// of the file dospath names, in the form the table keeps ({0, 0} is its
// free slot): false where the system cannot tell it.
bool idof(hostfile f, const char* dospath, hostid_struct* id) {
  if (!(f != hostnofile ? hostfileid(f, dospath, id) : hostpathid(dospath, id))) return false;
  *id = idkept(*id);
  return true;
}

// A file to keep, once, while the table has room: false where it cannot be
// told (nothing there).
bool keep(run_struct* run, hostfile f, const char* dospath, int8_t kind) {
  hostid_struct id;
  if (dospath[0] == '\0' || !idof(f, dospath, &id)) return false;
  if (kind == ownlist) run->ownlist = id;
  hostid_struct* s = idslot(run->own, ownbits, id);
  if (s->a == 0 && s->b == 0 && run->owncount < ownfull) {
    *s = id;
    run->ownkind[s - run->own] = kind;
    run->owncount++;
  }
  return true;
}

// The log's, once there is one: a log not there at the start may be made
// later in the run, so it is looked for again before each listing until
// it is found.
void keeplog(run_struct* run) {
  if (!run->logkept) run->logkept = keep(run, hostnofile, run->log, ownlog);
}

}  // namespace

bool keepboardfiles(run_struct* run, const char* cnames) {
  keep(run, hostnofile, run->pcbdat, ownpcbdat);
  keep(run, hostnofile, cnames, ownconf);
  static const char* const exts[] = {binaryext, ".ADD", ".IDX"};
  for (const char* ext : exts) {
    char sibling[pathmax];
    if (siblingname(cnames, ext, sibling)) keep(run, hostnofile, sibling, ownconf);
  }
  keeplog(run);
  return true;
}

void keepdirlst(run_struct* run, hostfile f, const char* dospath) { keep(run, f, dospath, ownlist); }

bool boardsown(run_struct* run, hostfile f, const char* dospath, hostid_struct* id) {
  keeplog(run);
  *id = {0, 0};
  if (!idof(f, dospath, id)) return false;
  const hostid_struct* s = idslot(run->own, ownbits, *id);
  const int kind = sameid(run->ownlist, *id) ? int(ownlist) : sameid(*s, *id) ? run->ownkind[s - run->own] : -1;
  if (kind < 0) return false;
  static const char* const what[] = {"the board's main configuration file", "one of the board's conference files",
                                     "a directory list this run reads", "the log kez keeps its explanations in"};
  explain(dospath, " is ", what[kind], ", no listing: it gets no bar.");
  return true;
}
