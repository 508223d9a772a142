// The board's own files, told apart by the file itself (hostfileid,
// hostpathid), so that a record that names one, however it spells it, never
// has a bar put into it: PCBOARD.DAT, the conference files (the text one,
// CNAMES.@@@, CNAMES.ADD and CNAMES.IDX), every directory list read in the
// run, and the log (/e).
#ifndef KEZ_BOARDFILES_H
#define KEZ_BOARDFILES_H

#include "run.h"

enum ownkind_enum { ownpcbdat, ownconf, ownlist, ownlog };

// PCBOARD.DAT, the conference files beside the conference-names file
// cnames, and the log, each where it is there. Always true: a file that
// is not there is no listing either.
bool keepboardfiles(run_struct* run, const char* cnames);
// A directory list, just opened from dospath as f.
void keepdirlst(run_struct* run, hostfile f, const char* dospath);
// Whether the listing just opened from dospath as f is one of the board's
// own files: true where it is (explained), and it gets no bar. Its identity
// goes to id, for the look's count ({0, 0} where the system cannot tell it).
bool boardsown(run_struct* run, hostfile f, const char* dospath, hostid_struct* id);

#endif
