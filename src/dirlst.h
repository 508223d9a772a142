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

// Records of the list at hand at a time, a run after another, the same on
// every host, so that a list changed during the run is caught where it is
// on every host.
constexpr int listmax = 100;  // 3,100 bytes of DOS's 64 KiB data segment, and 9,600 of the block's buffer
constexpr int32_t dirrunsmax = (dirrecordsmax + listmax - 1) / listmax;
// The sort byte that ends every record: a binary 0 to 4 (none, by name or
// date, ascending or descending) in every board's lists.
constexpr int sortat = recordsize - 1;
constexpr unsigned char sortmax = 4;

// A run of the list's records, as the listings they name, and a digest of
// each record's bytes, against which it is read again before its listing
// opens.
struct dirrun_struct {
  int16_t count;
  char file[listmax][filefield + 1];
  uint32_t digest[listmax];
};

// The list as it was checked: its size, and a digest of each run of its
// records, against which each run is read again before its listings are
// opened. It stays open while its listings are worked; kez.exe, whose DOS
// may give it 8 handles in all, opens it again for each read instead.
struct dirlst_struct {
  char path[pathmax];
  int32_t cnf;  // the conference whose list it is, as the explanations name it
  hostfile f;
  int64_t size;
  int32_t records;
  uint32_t digest[dirrunsmax];
  bool held;  // the check's scratch holds its one run still: no read of it again
};

// Reads the whole list dirlst once and checks it: a file whose size is not
// a whole number of records, whose file field holds a control byte before
// its NUL, whose sort byte is not 0 to 4, or with more records than kez
// reads, is no directory list, and fails with code 2 before any of its
// listings is opened. scratch holds a run's bytes (listmax records at the
// least). Once it has read the list, closedirlst closes it, whatever came
// of it.
bool readdirlst(run_struct* run, const char* dirlst, dirlst_struct* d, unsigned char* scratch);
void closedirlst(dirlst_struct* d);

// Run r of the list into out (its records from listmax * r on), after
// making sure that the list still holds them, and the size, it was checked
// with; where it does not, that fails with code 2, and none of the run's
// listings is opened. A list of one run, the first call right after the
// check (scratch untouched since), takes the records the check read a
// moment before, with no call: each is read again before its listing
// opens all the same.
bool readdirrun(run_struct* run, dirlst_struct* d, int32_t r, dirrun_struct* out, unsigned char* scratch);

// Record k of the list, the one of run out at j, read again just before
// its listing opens: one read of its 96 bytes, 97 at the last record, so
// that a list that shrank (a short read) or grew (a 97th byte) is caught
// as surely as a record that changed. False where it is not what it was
// (code 2, explained): the conference stops there.
bool dirrecordsame(run_struct* run, const dirlst_struct* d, int32_t k, const dirrun_struct* out, int j);

// The runs of a checked list.
inline int32_t dirruns(const dirlst_struct* d) { return (d->records + listmax - 1) / listmax; }

// A record's file field, as the board takes it: its first 30 bytes up to a
// NUL, trailing spaces removed, into out (filefield + 1 bytes). False where
// a byte below 0x20 stands before its NUL.
bool filefieldof(const unsigned char* record, char* out);

// Whether a listing's name, as kez holds it, names the file it spells: a
// space followed by more than the spaces and dots that DOS drops from a
// name's end ends the name to DOS, which would open another file. False
// where it does not (explained).
bool listingnamed(const char* file);

#endif
