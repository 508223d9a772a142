// The repair of a conference's listings, and of every conference's (/a).
#ifndef KEZ_REPAIR_H
#define KEZ_REPAIR_H

#include "conffile.h"
#include "run.h"

// Every listing of the conference: the directory list's records, read a
// run at a time (the list closed while they are repaired), then its upload
// listings (with /u). A listing that cannot be opened, read or written ends
// it there, but with /a, where it is reported in its place and the
// conference goes on with its next listing, so that one stale record does
// not leave the rest of its conference broken night after night.
bool fixpcbdir(run_struct* run, const conference_struct* e);

// /a: every conference the conference file of cnames holds, in turn, the
// file read once through c, each entry into e; a failure is reported in its
// conference's place and the walk goes on with the next.
bool fixallcnf(run_struct* run, const char* cnames, conffile_struct* c, conference_struct* e);

#endif
