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

// Reads lines 1 to wanted as the board counts them (dosgetline) and keeps
// the last line's first pathmax - 1 bytes, as they stand, in out: false
// where the data ends first or cannot be read, and for a wanted line below
// 1, which no file has (*got, where given, holds the lines read). *text,
// where given, is the wanted line's text length as the board measures it.
bool readnthline(dostext_struct* f, int64_t wanted, char* out, int64_t* got = nullptr, int64_t* text = nullptr);

// Line 31 of the main configuration file, the conference-names file, into
// cnames (pathmax bytes).
bool readpcbdat(run_struct* run, char* cnames);

#endif
