// The directory list: the records that name a conference's listings.
#ifndef KEZ_DIRLST_H
#define KEZ_DIRLST_H

#include <cstdint>

#include "dostext.h"
#include "run.h"

// Records of the directory list read at a time, a run after another.
#ifdef KEZ_DOS
constexpr int listmax = 100;  // 10,000 bytes of the 64 KiB data segment, which the stack needs too
#else
constexpr int listmax = 500;
#endif

// One 96-byte record of the directory list, each field with its NUL.
constexpr int recordsize = 96;  // bytes of a record: 30 + 30 + 35 + 1
struct dir_list_struct {
  char file[31];  // the listing's path, space-padded to 30 characters
  char dir[31];
  char desc[36];
  char sort[2];
};

// Reads up to listmax records into list, each emptied first; returns their
// count. Records past those are left as they were: nothing uses them.
int16_t readrecords(dostext_struct* f, dir_list_struct* list);
// Whether the data readrecords read, count records of it, is that many
// whole records: a list whose data is not a whole number of them (a text
// file, a list cut short) may be no directory list at all.
bool wholerecords(const dostext_struct* f, int16_t count);

// One run of up to listmax records of the directory list dirlst into list,
// read from byte *at of the file on; *at then holds where it stopped, where
// the next run goes on, and *numdir the records read.
bool readdirlst(run_struct* run, const char* dirlst, dir_list_struct* list, int16_t* numdir, int64_t* at);

#endif
