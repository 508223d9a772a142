// The directory list, which names a conference's listings: 96-byte records
// with no header, read as the board reads them, as bytes. Record k is bytes
// 96k to 96k + 95; its first 30 name a listing, up to a NUL, trailing
// spaces removed, and no byte in a record ends or moves anything.
#ifndef KEZ_DIRLST_H
#define KEZ_DIRLST_H

#include <cstdint>

#include "run.h"

constexpr int recordsize = 96;  // bytes of a record: the listing 30, its files' directory 30, its name 35, its sort 1
constexpr int filefield = 30;
// The most records kez reads of a list: more than any board has (2,048 on a
// 15.2 board), and what a listing's ordinal in its progress line can count.
constexpr int32_t dirrecordsmax = 32767;

// Records of the list at hand at a time, a run after another: whatever the
// run, a list gives the same result.
#ifdef KEZ_DOS
constexpr int listmax = 100;  // 3,100 bytes of the 64 KiB data segment, and 9,600 of the block's buffer
#else
constexpr int listmax = 500;
#endif
constexpr int32_t dirrunsmax = (dirrecordsmax + listmax - 1) / listmax;

// A run of the list's records, as the listings they name.
struct dirrun_struct {
  int16_t count;
  char file[listmax][filefield + 1];
};

// The list as it was checked: its size, and a digest of each run of its
// records, against which each run is read again before its listings are
// opened.
struct dirlst_struct {
  char path[pathmax];
  int64_t size;
  int32_t records;
  uint32_t digest[dirrunsmax];
};

// Reads the whole list dirlst once and checks it: a file whose size is not
// a whole number of records, or whose file field holds a control byte
// before its NUL, or with more records than kez reads, is no directory
// list, and fails with code 2 before any of its listings is opened. scratch
// holds a run's bytes (listmax records at the least).
bool readdirlst(run_struct* run, const char* dirlst, dirlst_struct* d, unsigned char* scratch);

// Run r of the list into out (its records from listmax * r on), after
// making sure that the list still holds them, and the size, it was checked
// with; where it does not, that fails with code 2, and none of the run's
// listings is opened.
bool readdirrun(run_struct* run, const dirlst_struct* d, int32_t r, dirrun_struct* out, unsigned char* scratch);

// The runs of a checked list.
inline int32_t dirruns(const dirlst_struct* d) { return (d->records + listmax - 1) / listmax; }

// A record's file field, as the board takes it: its first 30 bytes up to a
// NUL, trailing spaces removed, into out (filefield + 1 bytes). False where
// a byte below 0x20 stands before its NUL.
bool filefieldof(const unsigned char* record, char* out);

#endif
