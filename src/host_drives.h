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

bool startsdrive(const char* p);  // a letter and a colon
bool isseparator(char c);        // of a DOS path's names: "\\" or "/"
char asciiupper(char c);
char asciilower(char c);
bool sameignoringcase(const char* a, const char* b);  // ASCII case

// Provided by each host: the value of the drive's KEZ_DRIVE_x variable as
// the explanations show it, or nullptr where it is unset or empty.
const char* drivevariableshown(char letter);
// And what mends a path that names nothing where no drive of the map is
// its way: a path of the host's own.
extern const char* const nativehint;

// What mends a DOS path that names nothing: the name, or where its drive is;
// nothing for a relative path, whose stage says where it was looked for.
void explainwhere(const char* dospath);
// A DOS path on a drive that the configuration leaves without a mapping:
// why, and what to set instead. False where that is not its case.
bool explainunmounted(const char* dospath);
// A drive the board may only read: a CD-ROM mount, or one mounted -ro.
bool readonlymount(char letter);
// A configuration that cannot be used: what it is and why, and what mends
// it. False, for hostreaddrives to return.
bool confrefused(const char* reason);

#endif
