// The board's own files, kept by their identity for the run.
#include "boardfiles.h"

#include <cstring>

#include "conffile.h"

namespace {

const ownfile_struct* ownof(const run_struct* run, const hostid_struct& id) {
  for (int k = 0; k < run->owncount; k++)
    if (memcmp(&run->own[k].id, &id, sizeof id) == 0) return &run->own[k];
  return nullptr;
}

// A file to keep, once: where the table is full, a list takes the last
// place, so that the list at hand is always among them.
void keep(run_struct* run, const hostid_struct& id, int16_t kind) {
  if (ownof(run, id) != nullptr || (run->owncount == ownmax && kind != ownlist)) return;
  if (run->owncount == ownmax) run->owncount--;
  run->own[run->owncount++] = {id, kind};
}

void keeppath(run_struct* run, const char* dospath, int16_t kind) {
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
  if (hostfileid(f, dospath, &id)) keep(run, id, ownlist);
}

bool boardsown(run_struct* run, hostfile f, const char* dospath) {
  keeplog(run);
  hostid_struct id;
  const ownfile_struct* own = hostfileid(f, dospath, &id) ? ownof(run, id) : nullptr;
  if (own == nullptr) return false;
  static const char* const what[] = {"the board's main configuration file", "one of the board's conference files",
                                     "a directory list this run reads", "the log kez keeps its explanations in"};
  explain(dospath, " is ", what[own->kind], ", no listing: it gets no bar.");
  return true;
}
