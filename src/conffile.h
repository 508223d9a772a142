// The conference file, which names each conference's directory list and
// upload listings: the text conference-names file, a block of 33 lines a
// conference from conference 0, or on a 15.x board the binary CNAMES.@@@
// beside it, a record of 548 bytes a conference. Both are read through one
// interface: open it, then read the entries of the conferences wanted, in
// order; /c reads one of them, /a every one in turn.
#ifndef KEZ_CONFFILE_H
#define KEZ_CONFFILE_H

#include <cstdint>

#include "dostext.h"
#include "run.h"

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

// The binary file: its name with this extension, a 2-byte little-endian
// header holding the record size, then one record a conference from
// conference 0. A field is a NUL-terminated text within its width.
constexpr const char* binaryext = ".@@@";
constexpr int binaryextlen = 4;
constexpr int binaryheader = 2;
constexpr int32_t binaryrecord = 548;  // every 15.x release writes records of this size
constexpr int dirnameat = 482;    // DirNameLoc: the directory list
constexpr int dirnamewidth = 33;  // 32 characters and the NUL
constexpr int publicat = 156;     // UpldDir: the public upload listing
constexpr int privateat = 212;    // PrivDir: the private upload listing
constexpr int uploadwidth = 29;   // 28 characters and the NUL
constexpr int nameat = 0;         // Name: the conference's name
constexpr int namewidth = 14;     // up to its NUL, or all 14 bytes

// A conference's upload listings (/u), public then private, each a path as
// a directory-list record's file field holds it: lowercased, without
// trailing spaces, and empty where there is none.
constexpr int uploadmax = 2;
constexpr int uploadpathmax = 31;  // a record's file field: 30 characters and the NUL
struct upload_struct {
  char file[uploadmax][uploadpathmax];
};

// What the conference file names for one conference, and where: the
// explanations of a failure name the conference and the file to mend it in.
constexpr int confnamemax = 61;  // a conference's name as shown: 60 characters and the NUL
struct conference_struct {
  int32_t number;
  char name[confnamemax];  // line 1 of its block, or its record's Name, without trailing spaces
  char dirlst[pathmax];    // its directory list, lowercased; empty: it has no file area
  upload_struct uploads;   // with /u, its upload listings
  char from[pathmax];      // the conference file read
  bool binary;             // a record of CNAMES.@@@, not a block of the text file
};

struct conffile_struct {
  bool binary;
  bool uploads;         // read the upload listings too (/u)
  bool ended;           // nothing more is read: the file ended, was cut short or failed
  char path[pathmax];   // the file read, the cause of its failures
  hostfile records;     // the binary file
  dostext_struct text;  // the text file
  int32_t next;         // the conference the file stands at
  int64_t lines;        // of the text file, read so far
};

// A file of the board's beside the conference-names file cnames: its name
// with ext (".@@@") into out (pathmax bytes). False where the name's last
// part has a dot already: DOS would read the second dot's part as cut off
// (CNAMES.DAT.@@@ opens CNAMES.DAT, the text file itself).
bool siblingname(const char* cnames, const char* ext, char* out);

// Opens the conference file of the conference-names file cnames:
// <cnames>.@@@ where that exists, else cnames itself. False where it does
// not open (code 1, recorded).
bool confopen(run_struct* run, conffile_struct* c, const char* cnames);

// Conference n's entry (/c), n at or past the conference the file stands
// at: exitok, or the code of a failure, its cause c->path, explained
// already, for the caller to record.
int16_t confentry(conffile_struct* c, int32_t n, conference_struct* e);
// The next conference's entry, from conference 0 on (/a): the same, or
// confend where the file holds no more; a failure fails that conference,
// and the walk goes on, to the end of the file where nothing more of it
// can be read.
constexpr int16_t confend = -1;
int16_t confnext(conffile_struct* c, conference_struct* e);

void confclose(conffile_struct* c);

// A field of the binary conference file: its text, up to its NUL within
// width bytes, into out (width bytes), with trim its trailing spaces
// removed, lowercased. False where the field holds no NUL: the file is out
// of sync.
bool readfield(const char* field, int width, char* out, bool trim = false);

// The widths of the fields the board keeps the text files' names in: line
// 31 of the main configuration file, and in the conference-names file a
// conference's directory list and each of its upload listings.
constexpr int cnameswidth = 31;
constexpr int dirlstwidth = dirnamewidth - 1;     // 32
constexpr int uploadtextwidth = uploadwidth - 1;  // 28

// A line that names the next file, as the board keeps it in a field of
// width characters and kez then holds it, the same for every use: its
// first width characters up to a NUL, trailing spaces removed, lowercased.
// out may be text.
void keepname(const char* text, int width, char* out);
// The same, where the line is line number line of path, its text length
// as the board measures it textlen: a line longer than its field is cut
// where the board cuts it, and a notice says so, with what the line is
// (", a directory list,"; "" for none).
void keepline(const char* text, int64_t textlen, int64_t line, const char* path, const char* what, int width,
              char* out);

// The conference's directory list and, with /u, its upload listings, from
// the conference file of cnames, read through c. False where that fails
// (recorded).
bool readcnames(run_struct* run, const char* cnames, conffile_struct* c, conference_struct* e);

#endif
