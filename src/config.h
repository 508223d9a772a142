// The board's main configuration file, PCBOARD.DAT, and the drive map that
// finds its DOS paths on other hosts.
#ifndef KEZ_CONFIG_H
#define KEZ_CONFIG_H

#include <cstdint>

#include "dostext.h"
#include "run.h"

// The drive map of a DOSBox configuration (KEZ_DOSBOX_CONF), read before
// the board's first file opens; one that cannot be used fails with code 1
// and its name.
bool readdrives(run_struct* run);

// Reads whole lines 1 to wanted and keeps the last as a name (keepname) in
// out (pathmax bytes): nthread; nthended where the data ends first or
// cannot be read, and for a wanted line below 1, which no file has (*got,
// where given, then holds the lines read); nthlong where the wanted line is
// longer than a path's 127 characters once its trailing spaces are removed,
// which cut short could name another file.
constexpr int nthread = 0, nthended = 1, nthlong = 2;
int readnthline(dostext_struct* f, int64_t wanted, char* out, int64_t* got = nullptr);

// Line 31 of the main configuration file, the conference-names file, into
// cnames (pathmax bytes).
bool readpcbdat(run_struct* run, char* cnames);

#endif
