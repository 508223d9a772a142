// The run: what the command line asks of it, what it has done, and how it
// ends. main owns the one run object and hands it to every stage in turn.
// A stage returns whether it went well; one that fails records why in the
// run (failed) where the failure is found, after explaining it on standard
// error there or leaving that to the host layer, which explains its own
// calls' failures. The run ends in one place, endrun, with the most
// serious failure.
#ifndef KEZ_RUN_H
#define KEZ_RUN_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host.h"

constexpr int pathmax = 128;  // 127 characters and the NUL

// Exit codes, which a batch file sees as its ErrorLevel.
constexpr int16_t exitok = 0;
constexpr int16_t exitopen = 1;  // a file cannot be opened
constexpr int16_t exiteof = 2;   // a configuration file ends early or cannot be read
// A listing the board reads otherwise than an editor shows it (LF line
// ends, lines after a ^Z, a line of 120 bytes or more above a line of 32
// spaces): every bar the board would see is written all the same, and the
// listing is told, with its mend. A failure outranks it.
constexpr int16_t exitmisread = 3;
constexpr int16_t exitio = 4;    // reading or writing a listing failed
constexpr int16_t exitlook = 5;  // /n: some listing needs a bar, and nothing was written
constexpr int16_t exitbreak = 6;  // DOS: Ctrl-C or Ctrl-Break ended the run
constexpr int16_t exitrefused = 7;  // an argument that would silently change the job; nothing opened
// 8 is kez.exe's for too little memory, which its start-up code reports
// before any of the program runs; it has no line in errmsg.
// /a /n: a failure and lines that need a bar both, the failure's code plus
// this (11, 12 or 14), so that a batch file repairs what can be repaired
// and still tells the failure.
constexpr int16_t exitlookfailed = 10;
// No exit code: the usage or the version was asked for and printed; the run
// ends with exitok and no closing lines.
constexpr int16_t exithelp = -1;

extern const char* const version;
extern const char* const errmsg[];

// A failure that ends a stage: its exit code and the path concerned.
struct failure_struct {
  int16_t code;  // exitok for none
  char cause[pathmax];
};

// The listings a look has counted in this run, told apart by the file
// itself (hostfileid), so that one named twice, or by two conferences'
// lists, counts once, as the repair would bar it once. An open-addressed
// table of ids filled to three quarters at most; past that, a listing is
// counted without being remembered, and one named again is counted again.
#ifdef KEZ_DOS
constexpr int seenbits = 6;  // 64 ids, 1 KiB, what the data segment spares
#else
constexpr int seenbits = 14;  // 16384 ids, 256 KiB, which a look fills page by page
#endif
constexpr int32_t seenmax = int32_t(1) << seenbits;
constexpr int32_t seenfull = seenmax / 4 * 3;

// The board's own files, which no record may have repaired as a listing
// (boardfiles.h): PCBOARD.DAT, the conference files and the log, and the
// directory lists read in the run, in a table of ids as seen's, looked up
// at each listing without a walk over every list. Past three quarters
// full, the lists read later are not kept, but for the list at hand, which
// is held apart.
#ifdef KEZ_DOS
constexpr int ownbits = 5;
#else
constexpr int ownbits = 11;
#endif
constexpr int32_t ownmax = int32_t(1) << ownbits;
constexpr int32_t ownfull = ownmax / 4 * 3;

// Where id stands in a table of ids of 2 to the bits places, open-addressed,
// or the free slot ({0, 0}) where it would go: never filled past three
// quarters, a table always has one. An id of {0, 0} is taken as {0, 1}
// (idkept).
hostid_struct* idslot(hostid_struct* table, int bits, const hostid_struct& id);
inline bool sameid(const hostid_struct& x, const hostid_struct& y) { return memcmp(&x, &y, sizeof x) == 0; }
inline hostid_struct idkept(hostid_struct id) {
  if (id.a == 0 && id.b == 0) id.b = 1;
  return id;
}

struct run_struct {
  // What the command line asks for (readcmdline).
  char pcbdat[pathmax];  // /p: the main configuration file
  bool pcbdatgiven;      // a /p was given, empty or not
  char log[pathmax];     // /e: the file the explanations are kept in too; empty for none
  char ignored[pathmax];  // the first argument passed over, as given
  int32_t cnfnum;        // /c: the conference
  bool all;              // /a: every conference the conference-names file holds
  bool look;             // /n: a look first: the chain and the scan, nothing written
  bool upload;           // /u: each conference's upload listings too
  bool show;             // /l: each line that gets a bar, after its listing's progress line
  // What it has done: the lines that got a bar (with /n: would get one),
  // the listings they are in, and the most serious failure (the highest
  // code, the first of them), for a run that goes on past a failure.
  int64_t lines;
  int32_t listings;
  char misread[pathmax];  // the first listing the board reads otherwise than an editor shows it, as shown; empty for none
  failure_struct last;   // the failure recorded last
  failure_struct worst;
  int32_t seencount;            // ids in seen
  hostid_struct seen[seenmax];  // {0, 0}: a free slot
  int32_t owncount;              // ids in own
  bool logkept;                  // the log's is among them
  hostid_struct own[ownmax];     // {0, 0}: a free slot
  int8_t ownkind[ownmax];        // boardfiles.h's ownkind_enum, of each
  hostid_struct ownlist;         // the list at hand
};

// Records a failure, code and cause, as the last one and, where it is more
// serious than any before it, as the worst. Returns false, for the stage
// to return.
bool failed(run_struct* run, int16_t code, const char* cause);
// With /a: the failure recorded last, reported in its place, "(cause)
// message!"; the walk goes on past it.
void reportinplace(const run_struct* run);

// The closing lines and the exit: the most serious failure, else a listing
// the board misreads (exitmisread) and with /n the lines that need a bar
// (exitlook; both: exitlookfailed plus exitmisread), else exitok. The run's
// one end.
[[noreturn]] void endrun(const run_struct* run);

// Phrases the explanations share, held once.
extern const char* const toolong;     // " is longer than the 127 characters of a path: cut short, ..."
extern const char* const correctit;   // "; correct it with the board's setup."
extern const char* const setupagain;  // ": let the board's setup write it again."
extern const char* const noarea;      // "; give it one with the board's setup, or name another conference."

// The banner every run prints first.
void banner();

// Console output, the one way kez writes to standard output: the text as it
// is, each line end the host's (on DOS CR LF).
void say(const char* text);
// A number as text, right-aligned in width columns ("  1"), for say: held
// until the next call.
const char* saynumber(int64_t n, int width = 0);

// Numbers of 64 bits in text, for a look's counts and its summary ("3
// lines in 1 listing") and for the explanations: the DOS runtime's printf
// has no %lld, nor snprintf. Each returns the end of what it wrote.
constexpr int numbermax = 24;  // an int64_t's sign and 19 digits, and the NUL
char* puttext(char* p, const char* s);
char* putnumber(char* p, int64_t n);  // never INT64_MIN

// a / b (quotient) and a % b (leftover) for the counts of a board's files, a not below 0 and b a
// record's or a block's size: in 32 bits on DOS, where a FAT file's sizes
// fit and the 16-bit code would pay for a division of 64.
#ifdef KEZ_DOS
inline int64_t quotient(int64_t a, uint32_t b) { return uint32_t(a) / b; }
inline int64_t leftover(int64_t a, uint32_t b) { return uint32_t(a) % b; }
#else
inline int64_t quotient(int64_t a, uint32_t b) { return a / b; }
inline int64_t leftover(int64_t a, uint32_t b) { return a % b; }
#endif

#endif
