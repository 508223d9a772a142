// The board's own files, kept by their identity for the run.
#include "boardfiles.h"

#include <cstring>

#include "conffile.h"

namespace {

// The kind of file id is, where it is one of the board's own, else -1.
int ownof(run_struct* run, const hostid_struct& id) {
  if (sameid(run->ownlist, id)) return ownlist;
  const hostid_struct* s = idslot(run->own, ownmax, id);
  return sameid(*s, id) ? run->ownkind[s - run->own] : -1;
}

// A file to keep, once, while the table has room.
void keep(run_struct* run, hostid_struct id, int8_t kind) {
  id = idkept(id);
  hostid_struct* s = idslot(run->own, ownmax, id);
  if (sameid(*s, id) || run->owncount >= ownfull) return;
  *s = id;
  run->ownkind[s - run->own] = kind;
  run->owncount++;
}

void keeppath(run_struct* run, const char* dospath, int8_t kind) {
  hostid_struct id;
  if (dospath[0] != '\0' && hostpathid(dospath, &id)) keep(run, id, kind);
}

// The log's, once there is one: a log not there at the start may be made
// later in the run, so it is looked for again before each listing until
// it is found.
void keeplog(run_struct* run) {
  hostid_struct id;
  if (run->logkept || run->log[0] == '\0' || !hostpathid(run->log, &id)) return;
  run->logkept = true;
  keep(run, id, ownlog);
}

}  // namespace

bool keepboardfiles(run_struct* run, const char* cnames) {
  keeppath(run, run->pcbdat, ownpcbdat);
  keeppath(run, cnames, ownconf);
  static const char* const exts[] = {binaryext, ".ADD", ".IDX"};
  for (const char* ext : exts) {
    char sibling[pathmax];
    if (siblingname(cnames, ext, sibling)) keeppath(run, sibling, ownconf);
  }
  keeplog(run);
  return true;
}

void keepdirlst(run_struct* run, hostfile f, const char* dospath) {
  hostid_struct id;
  if (!hostfileid(f, dospath, &id)) return;
  run->ownlist = idkept(id);
  keep(run, id, ownlist);
}

bool boardsown(run_struct* run, hostfile f, const char* dospath) {
  keeplog(run);
  hostid_struct id;
  const int kind = hostfileid(f, dospath, &id) ? ownof(run, idkept(id)) : -1;
  if (kind < 0) return false;
  static const char* const what[] = {"the board's main configuration file", "one of the board's conference files",
                                     "a directory list this run reads", "the log kez keeps its explanations in"};
  explain(dospath, " is ", what[kind], ", no listing: it gets no bar.");
  return true;
}
