// What the POSIX and Windows host layers share: the drive map that finds a
// DOS path's drive on the host (its KEZ_DRIVE_x variable, else its mount in
// the DOSBox configuration that KEZ_DOSBOX_CONF names), and the
// explanations of a path it cannot find. Each host reads the variables and
// the files its own way; the rules and the words are here.
#ifndef KEZ_HOST_DRIVES_H
#define KEZ_HOST_DRIVES_H

#include "dosbox.h"
#include "host.h"

// The configuration's drive map, set once hostreaddrives has read it.
extern dosboxmap_struct drivemap;
extern bool drivemapset;
// Its name, as the explanations show it.
extern char drivemapconf[hostpathmax];

// In line: the lookups call them for every byte of a path.
inline bool startsdrive(const char* p) {  // a letter and a colon
  return ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':';
}
inline bool isseparator(char c) { return c == '\\' || c == '/'; }  // of a DOS path's names
inline char asciiupper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
inline char asciilower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
inline bool sameignoringcase(const char* a, const char* b) {  // ASCII case
  for (; *a && *b; a++, b++)
    if (asciilower(*a) != asciilower(*b)) return false;
  return *a == *b;
}

// Provided by each host: the value of the drive's KEZ_DRIVE_x variable as
// the explanations show it, or nullptr where it is unset or empty.
const char* drivevariableshown(char letter);
// And what mends a path that names nothing where no drive of the map is
// its way: a path of the host's own.
extern const char* const nativehint;

// What mends a DOS path that names nothing: the name, or where its drive is;
// nothing for a relative path, whose stage says where it was looked for.
void explainwhere(const char* dospath);
// A DOS path whose name here means more than one file, list naming them:
// why it is refused, and its mend.
void explaintwins(const char* dospath, const char* list);
// A DOS path on a drive that the configuration leaves without a mapping:
// why, and what to set instead. False where that is not its case.
bool explainunmounted(const char* dospath);
// A drive the board may only read: a CD-ROM mount, or one mounted -ro.
bool readonlymount(char letter);
// A configuration that cannot be used: what it is and why, and what mends
// it. False, for hostreaddrives to return.
bool confrefused(const char* reason);

// Names that differ only in ASCII case, which DOS takes for one: each
// directory a path goes through is read once a run for them, and kept as
// the digests (namedigest, of a name in capitals) of the names that have a
// twin in it. Each host reads its directories and spells their names its
// own way.
constexpr uint64_t digeststart = 0xcbf29ce484222325u;
inline uint64_t digestpart(uint64_t h, unsigned c) { return (h ^ c) * 0x100000001b3u; }
inline uint64_t namedigest(const char* name, size_t n) {
  uint64_t h = digeststart;
  for (size_t k = 0; k < n; k++) h = digestpart(h, static_cast<unsigned char>(asciiupper(name[k])));
  return h;
}
// The directory whose path's digest is dir, as kept: -1 where it is not.
int twinsof(uint64_t dir);
// Keeps directory dir, the digests of its names (n of them, which may be
// sorted in place) given, in its own place where it is kept already: its
// index.
int keeptwins(uint64_t dir, uint64_t* names, size_t n);
// Whether a name of that digest may have a twin in kept directory k.
bool hastwin(int k, uint64_t name);
// Room for a directory's digests where it is read: past it, every name in
// it is taken to have a twin and checked by a read of its own.
constexpr size_t twinreadmax = 65536;
extern uint64_t twinread[twinreadmax];

#endif
