// Where a relative path of the board's files was looked for. The board runs
// from a node directory below it (C:\PCB\NODE1), and its own files name
// each other from there (..\MAIN\CNAMES); run from anywhere else, kez finds
// none of them, and the explanation says where it looked.
#ifndef KEZ_RELATIVE_H
#define KEZ_RELATIVE_H

#include <cstddef>

#include "run.h"

// A path without a drive and without a separator first.
bool isrelative(const char* path);

// The end of an explanation that names a relative path that is not there:
// ": from C:\PCB (the current directory) that is C:\MAIN\CNAMES, which is
// not there", and, where the current directory is no directory right below
// the board's (the one that holds its main configuration file), "; the
// board's paths are relative to a node directory below the board (for
// example C:\PCB\NODE1): run kez from there", *advised then set. nullptr
// for any other path. Held until the next call.
const char* fromhere(const run_struct* run, const char* path, bool* advised);

#endif
