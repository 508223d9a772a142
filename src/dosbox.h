// The drive map of a DOSBox configuration (KEZ_DOSBOX_CONF), as DOSBox
// 0.74-3 builds it: its configuration reader picks out the [autoexec]
// section, its shell runs that section as a batch file, line by line, and
// its MOUNT and IMGMOUNT programs mount the drives. The reader follows the
// three wherever their result can be told from the file and the host's
// directories alone; where it cannot (an IF, a GOTO, a batch file called,
// a relative path), the drives the uncertain lines may change are refused,
// each with the line that did it, and the others keep their mapping.
//
// Plain functions over bytes, shared by the POSIX and Windows hosts; the
// host hands over what is its own (HOME, whether a path is a directory).
#ifndef KEZ_DOSBOX_H
#define KEZ_DOSBOX_H

#include <cstddef>
#include <cstdint>

#include "host.h"

constexpr int dosboxdrives = 26;  // A: to Z:
// DOSBox's shell reads a batch line into CMD_MAXLINE (4096) bytes, its NUL
// among them, and holds at most two bytes less of it.
constexpr size_t dosboxlinemax = 4096 - 2;
// The environment of DOSBox's shell: the paragraphs from 0x12b to 0x16f,
// 68 of 16 bytes.
constexpr size_t dosboxenvmax = 68 * 16;
// DOSBox's AUTOEXEC.BAT holds 4096 bytes: [autoexec], each line with its
// line feed, then CR LF and a NUL (3), after "@echo off" CR LF (11) where
// the section begins with it, and the SET lines of the sound cards, which
// DOSBox puts first: BLASTER's 28 bytes and GUS's ULTRASND and ULTRADIR,
// held here to 100 together. Past this many bytes DOSBox may stop at once.
constexpr size_t dosboxautoexecmax = 4096 - 3 - 11 - 100;

// A drive as the configuration leaves it.
enum drivekind_enum {
  drivenone,      // not mounted
  drivedir,       // a host directory, in root
  drivereadonly,  // the same, a CD-ROM drive: read-only to the board
  drivenomap,     // mounted from something kez cannot open (an image, Z:), why tells
  driverefused,   // DOSBox's mapping depends on what kez cannot know: why tells
};
// Why a drive has no mapping, or is refused.
enum dosboxwhy_enum {
  whynone,
  whyz,         // Z:, DOSBox's own drive
  whyimage,     // IMGMOUNT: a disk image, or nothing where the image fails
  whyrelative,  // a path relative to the directory DOSBox was started in
  whyif,        // a mount under an IF, or past an IF that may end [autoexec] or jump
  whylabel,     // past a label (a GOTO may come to it)
  whygoto,      // past a GOTO
  whycall,      // past a batch file called or started
  whyfor,       // past a FOR
  whychoice,    // past a CHOICE
  whyboot,      // past a BOOT
  whycommand,   // past a command kez cannot tell the program of
  whyvariable,  // a %VARIABLE% not set before in [autoexec]
  whylookup,    // MOUNT looked for on the current drive first, which kez cannot follow
  whycdrom,     // MSCDEX's drives cannot be told at this mount
  whylong,      // [autoexec] longer than DOSBox's AUTOEXEC.BAT can hold
};

struct dosboxdrive_struct {
  int kind;   // drivekind_enum
  int why;    // dosboxwhy_enum, for drivenomap and driverefused
  long line;  // the line that mounted or refused it
  long since;  // for the whys past a line: that line
  char root[hostpathmax];
};

// What the reader asks the host.
struct dosboxhost_struct {
  const char* home;  // HOME, for a leading "~" (nullptr: none)
  bool windows;      // DOSBox's Windows build: its path forms, and no "~"
  // What a host path names: pathmissing, pathdir or pathother.
  int (*probe)(const char* hostpath);
  // Whether directory dir holds a file of this name, in any case.
  bool (*hasfile)(const char* dir, const char* name);
};
enum { pathmissing, pathdir, pathother };

struct dosboxmap_struct {
  dosboxdrive_struct drive[dosboxdrives];
  long line;  // lines read so far
  // The configuration reader's.
  bool inautoexec;
  size_t autoexecbytes;
  // The shell's.
  bool ended;      // nothing after this runs (EXIT, or a NUL, where DOSBox's AUTOEXEC.BAT ends)
  long unsure;     // 0, or the line past which kez cannot tell which lines run
  int unsurewhy;   // dosboxwhy_enum
  bool secure;     // CONFIG -securemode: MOUNT and IMGMOUNT refuse from then on
  uint32_t cdroms;  // MSCDEX's drives (bit 0 for A:): one run of letters
  long cdunknown;  // 0, or the line since which kez cannot tell them
  char current;    // the current drive, '\0' when kez cannot tell it
  uint32_t awayfromroot;  // the drives whose current directory may not be their root
  bool pathset;    // PATH is not Z:\ alone
  char env[dosboxenvmax];  // "NAME=value" strings, each with its NUL
  size_t envlen;
  // The line being read.
  char text[dosboxlinemax + 1];
  size_t len;
  bool cut;      // past dosboxlinemax
  bool blanks;   // blanks past dosboxlinemax, which the line's trim may drop
  bool started;  // past the line's leading blanks
};

// An empty map: every drive free but Z:, DOSBox's own.
void dosboxbegin(dosboxmap_struct* map);
// One line of the configuration, without its line feed.
void dosboxline(dosboxmap_struct* map, const char* line, size_t len, const dosboxhost_struct* host);
// The next bytes of the file, and its end.
void dosboxfeed(dosboxmap_struct* map, const char* bytes, size_t n, const dosboxhost_struct* host);
void dosboxend(dosboxmap_struct* map, const dosboxhost_struct* host);
// The whole file, through hostread. False on a read error.
bool dosboxread(hostfile f, dosboxmap_struct* map, const dosboxhost_struct* host);
// Why drive d (0 for A:) has no mapping, for the sysop, and what to set
// instead: "dosbox.conf, line 12: ..., set KEZ_DRIVE_C". 0 (and out empty)
// when the configuration simply does not mount it.
constexpr size_t dosboxexplainmax = hostpathmax + 256;
size_t dosboxexplain(const dosboxmap_struct* map, int d, const char* conf, char* out, size_t outsize);

#endif
