// kez: puts the bar back into the continuation lines of a board's file
// listings. The stages run in this order, each on the last one's result:
// readhelp, readcmdline, readdrives, readpcbdat, readcnames, fixpcbdir
// (which reads the directory list a run of records at a time), end. A
// failure is explained on standard error where its reason is known
// (hostexplain), and reported on standard output by end.
#ifndef KEZ_KEZ_H
#define KEZ_KEZ_H

#include <cstdint>

#include "host.h"

constexpr int pathmax = 128;  // 127 characters and the NUL
// Records of the directory list read at a time, a run after another.
#ifdef KEZ_DOS
constexpr int listmax = 100;  // 10,000 bytes of the 64 KiB data segment, which the stack needs too
#else
constexpr int listmax = 500;
#endif

// The line that names the next file: line 31 of the main configuration
// file, and line 31 of each conference's 33-line block in the
// conference-names file.
constexpr int nameline = 31;
constexpr int cnfblock = 33;
// Conference numbers served; line cnfmax * 33 + 31 still fits 32 bits.
constexpr int32_t cnfmax = 65535;
// The lines of a block that name a conference's upload listings (/u), the
// public one and the private one.
constexpr int publicline = 15;
constexpr int privateline = 18;

// The conference file a 15.x board reads instead of the text one: its name
// with this extension, a 2-byte little-endian header holding the record
// size, then one record a conference from conference 0. A field is a
// NUL-terminated text within its width.
constexpr const char* binaryext = ".@@@";
constexpr int binaryextlen = 4;
constexpr int binaryheader = 2;
constexpr int32_t binaryrecord = 548;  // every 15.x release writes records of this size
constexpr int dirnameat = 482;    // DirNameLoc: the directory list
constexpr int dirnamewidth = 33;  // 32 characters and the NUL
constexpr int publicat = 156;     // UpldDir: the public upload listing
constexpr int privateat = 212;    // PrivDir: the private upload listing
constexpr int uploadwidth = 29;   // 28 characters and the NUL

// Exit codes, which a batch file sees as its ErrorLevel.
constexpr int16_t exitok = 0;
constexpr int16_t exitopen = 1;  // a file cannot be opened
constexpr int16_t exiteof = 2;   // a configuration file ends early or cannot be read
constexpr int16_t exitbounds = 3;  // in the message table; nothing raises it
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

// The switches past /p and /c, as bits of readcmdline's opts.
constexpr int optall = 1;   // /a: every conference the conference-names file holds
constexpr int optlook = 2;  // /n: a look first: the chain and the scan, nothing written
constexpr int optupload = 4;  // /u: each conference's upload listings too
constexpr int optshow = 8;  // /l: each line that gets a bar, after its listing's progress line

// A failure that stopped a stage: its exit code and the path concerned.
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
constexpr int32_t seenmax = 64;  // 1 KiB of ids, what the data segment spares
#else
constexpr int32_t seenmax = 16384;  // 256 KiB of ids, which a look fills page by page
#endif
constexpr int32_t seenfull = seenmax / 4 * 3;

// How a run went, for its closing lines: what its listings needed, and the
// most serious failure (the highest code, the first of them), for a run
// that goes on past a failure.
struct tally_struct {
  int64_t lines;     // lines that got a bar, or with /n would get one
  int32_t listings;  // the listings they are in
  failure_struct worst;
  int32_t seencount;  // ids in seen
  hostid_struct seen[seenmax];  // {0, 0}: a free slot
};

extern const char* const version;
extern const char* const errmsg[];

// One 96-byte record of the directory list, each field with its NUL.
struct dir_list_struct {
  char file[31];  // the listing's path, space-padded to 30 characters
  char dir[31];
  char desc[36];
  char sort[2];
};

// A conference's upload listings (/u), public then private, each a path as
// a directory-list record's file field holds it: lowercased, without
// trailing spaces, and empty where there is none.
constexpr int uploadmax = 2;
constexpr int uploadpathmax = sizeof(dir_list_struct::file);  // 30 characters and the NUL
struct upload_struct {
  char file[uploadmax][uploadpathmax];
};

// A file open for DOS text reading: CRs are dropped, a Ctrl-Z ends the data.
#ifdef KEZ_DOS
constexpr int dosblockmax = 1024;  // bytes read from the file at a time: it lives on the stack
#else
constexpr int dosblockmax = 4096;  // bytes read from the file at a time
#endif
struct dostext_struct {
  hostfile fd;
  bool ended;   // end of file, Ctrl-Z or an error: nothing more is delivered
  bool failed;  // the system reported a read error
  bool last;    // buf holds the file's last bytes: a read gave fewer than asked
  int pos, len;  // the unread bytes of buf
  int64_t at;    // the file offset of the byte after buf's last
  int64_t delivered;  // bytes of the data handed out so far: CRs and a Ctrl-Z are none
  unsigned char buf[dosblockmax];
};

bool dosopen(dostext_struct* f, const char* path);
// The same, reading from byte off of the file on.
bool dosopenat(dostext_struct* f, const char* path, int64_t off);
// The file offset of the next byte a read would take, before any CR
// dropped there: where reading the file again would go on.
int64_t dostell(const dostext_struct* f);
void dosattach(dostext_struct* f, hostfile fd);  // reads a file already open
// Reads one line of at most n - 1 bytes, its LF included, into s and ends it
// with a NUL. Fails when the data ended before a byte was taken or the file
// could not be read.
bool dosgets(dostext_struct* f, char* s, int n);
void dosclose(dostext_struct* f);

char* lowercase(char* s);  // ASCII A to Z only, in place
char* rtrim(char* s);      // trailing spaces only, in place

// The parts of the stages that read outside bytes, callable on their own.
// They report failure instead of ending the run.
//
// One argument: lowercases it and applies a /p or /c switch. exitok, else
// the code that ends the run: exitopen when a /p path does not fit pcbdat,
// exitrefused for an argument that begins with "-" and a /c with no number
// (no digit once white space and a sign are passed over).
int16_t readswitch(char* arg, char* pcbdat, int32_t* cfgnum, int* opts = nullptr);
// Reads lines 1 to wanted and keeps the last, lowercased and without its
// line end, in out. False when the data ends first or cannot be read, and
// for a wanted line below 1, which no file has; got, where given, then
// holds the lines read.
bool readnthline(dostext_struct* f, int64_t wanted, char* out, int64_t* got = nullptr);
// Reads up to 500 records into list, each emptied first; returns their
// count. Records past those are left as they were: nothing uses them.
int16_t readrecords(dostext_struct* f, dir_list_struct* list);
// A field of the binary conference file: its text, up to its NUL within
// width bytes, into out (width bytes), lowercased and without trailing
// spaces. False where the field holds no NUL: the file is out of sync.
bool readfield(const char* field, int width, char* out);
constexpr int recordsize = 96;  // bytes of a record: 30 + 30 + 35 + 1
// Whether the data readrecords read, count records of it, is that many
// whole records: a list whose data is not a whole number of them (a text
// file, a list cut short) may be no directory list at all.
bool wholerecords(const dostext_struct* f, int16_t count);

[[noreturn]] void end(int16_t errcode, const char* cause);
[[noreturn]] void help();
// The banner every run prints first.
void banner();
// "/?", "/h", "-h", "-?" or "--help" anywhere: the banner and the usage,
// exit code 0, and the screen left as it is, whatever else the line holds;
// else "--version": one line, kez and its version. Before the screen is
// cleared.
void readhelp(int argc, char** argv);
void readcmdline(int argc, char** argv, char* pcbdat, int32_t* cfgnum, int* opts = nullptr);
// The drive map of a DOSBox configuration (KEZ_DOSBOX_CONF), read before
// the board's first file opens; one that cannot be used ends the run with
// code 1 and names it.
void readdrives();
void readpcbdat(const char* pcbdat, char* cnames);
// The conference's directory list into dirlst, and where uploads is given
// (/u) its upload listings, from <cnames>.@@@ where that exists, else from
// the text file.
void readcnames(const char* cnames, int32_t cnfnum, char* dirlst, upload_struct* uploads = nullptr);
// One run of up to 500 records of the directory list, read from byte *at
// of the file (the start where at is nullptr); *at then holds where the
// run stopped, which the next run goes on from.
void readdirlst(const char* dirlst, dir_list_struct* list, int16_t* numdir, int64_t* at = nullptr);
// Every listing of the conference: the directory list's records, read a
// run of up to 500 at a time (the list closed while they are repaired),
// then the upload listings that uploads names (nullptr: none).
void fixpcbdir(const char* dirlst, const upload_struct* uploads, dir_list_struct* list, int opts, tally_struct* tally);
// With /n: whether the listing of this identity was counted before in the
// run, and the note that it has been, where the table has room.
bool countedbefore(tally_struct* t, const hostid_struct& id);
void remembercounted(tally_struct* t, const hostid_struct& id);
// /a: the stages from readcnames on, for every conference in turn, the
// conference-names file read once; a failure is reported in its
// conference's place and the run goes on with the next.
void fixallcnf(const char* cnames, dir_list_struct* list, int opts, tally_struct* tally);
// The closing lines: the most serious failure, else with /n the lines that
// need a bar (exitlook), else exitok.
[[noreturn]] void endrun(int opts, const tally_struct* tally);

#endif
