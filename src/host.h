// The host layer: everything kez needs from the machine it runs on.
//
// The rest of the program speaks DOS: paths with drive letters and backslashes
// whose case does not matter, files opened by those paths, and a text console.
// This layer maps that onto the host, and nothing outside it includes a system
// header.
//
// Who writes what. Each host (host_posix.cc, host_win.cc, host_dos.cc)
// writes its own: hostpath, hostwhere, hostcwd, hostreaddrives, the opens
// (hostopenread, hostopenupdate, hostopenlog), hostcanupdate, hostexists, hostnotyet,
// hostfilesize, hostread, hostpread, hostseek, hostputbars, hosttouch,
// hostfileid, hostpathid, hostnexthole, hostnextdata, hostclose, hostwritelog,
// hostexplain, hostnow, hoststart, hostargs, hosthelp, hostclearconsole, and the
// explanation's parts (explainbegin, explainpart, explainend; on DOS as
// parts go, elsewhere a line at a time). Shared by all (host_common.cc):
// hostdosname, hostcp437utf8, hostfaulted, hostremembername, hostnameof,
// hostforgetname, hostexplainline, explainv, the log (hostlogto,
// hostlogopen, hostlogline, hostlogend, hostkeepargs, hostlog,
// hostlogfailed), and hostwantsbar, hoststorebars
// and hostcmdlinewhole, hostresolve and hostjoin but on DOS, which has its
// own hostcmdlinewhole and hostresolve and needs no other three; hostsplitargs is host_args.cc's. The
// drive map of KEZ_DRIVE_x and the DOSBox configuration, which POSIX and
// Windows share, is host_drives.cc's (host_drives.h). A new host writes
// the first list.
#ifndef KEZ_HOST_H
#define KEZ_HOST_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "rule.h"

#if defined(_WIN32)
using hostfile = intptr_t;  // a HANDLE
#elif defined(KEZ_DOS)
using hostfile = int;  // a DOS file handle
#else
using hostfile = int;  // a file descriptor
#endif
constexpr hostfile hostnofile = -1;

#ifdef KEZ_DOS
// On DOS the path is the host path: DOS's own limit, 127 and the NUL.
constexpr size_t hostpathmax = 128;
#else
// Longest host path kez builds from a DOS path, with its NUL. A drive root
// from KEZ_DRIVE_x plus 127 characters of DOS path fits with room to spare.
constexpr size_t hostpathmax = 4096;
#endif

// Turns a DOS path into the host path that names the same file: the drive
// letter through KEZ_DRIVE_A..KEZ_DRIVE_Z, else through the mounts of the
// DOSBox configuration hostreaddrives read, "\" as "/", each name looked up
// as written, then (where that is missing) in UTF-8 and as DOS would open
// it, each exactly and then ignoring case (on Windows: the \\?\ form, in
// UTF-8). False when the path cannot name a file here (empty, a drive with
// no mapping, too long for hostpathmax).
bool hostpath(const char* dospath, char* out, size_t outsize);
// The host path of a DOS path as an explanation shows it beside the DOS
// path: " (/srv/bbs/c/PCB/CNAMES here)", in the console's code page on
// Windows and without its \\?\; empty on DOS, where the two are one, and
// where the path names no file here. Held until the next call.
#ifdef KEZ_DOS
inline const char* hostwhere(const char*) { return ""; }
#else
const char* hostwhere(const char* dospath);
#endif

// A path as the board's files spell it, which kez then holds lowercased
// (a configuration file's line, a field of CNAMES.@@@): where names here
// differ by case, a later lookup of the same path, ignoring case, takes it
// as spelled first, as the board's files spell most names as they are on
// disk. The last few are kept. Nothing where names ignore case.
#if defined(_WIN32) || defined(KEZ_DOS)
inline void hostspelled(const char*) {}
#else
void hostspelled(const char* spelled);
#endif

// The current directory, as a DOS path where a drive of the map holds it
// (C:\PCB\NODE1), else the host's own path (/home/sysop), into out (outsize
// bytes), for an explanation of a relative path: false where the system
// cannot tell it, or it does not fit.
bool hostcwd(char* out, size_t outsize);
// A path as the current directory resolves it, whether or not it names a
// file, in the same form (C:\MAIN\CNAMES for ..\main\cnames from C:\PCB):
// on DOS as DOS itself resolves it, elsewhere the two joined as DOS joins
// them (hostjoin). False where it cannot be told.
bool hostresolve(const char* path, char* out, size_t outsize);
#ifndef KEZ_DOS
// dir and path joined: "." passed over, ".." climbing no higher than dir's
// root ("C:\", or "/"), the separator dir's own, and the names of a DOS
// form (one with a drive or a "\") in capitals, as DOS shows them. Cut to
// fit out.
void hostjoin(const char* dir, const char* path, char* out, size_t outsize);
#endif

// DOS's name rules, for the hosts that must find what DOS would open. A name
// is one part of a path, between its separators.
constexpr size_t dosbasemax = 8;  // the name before its dot
constexpr size_t dosextmax = 3;   // the extension after it
constexpr size_t dosnamemax = dosbasemax + 1 + dosextmax + 1;  // 8, the dot, 3 and the NUL
// The name DOS opens for a name as written: trailing spaces and dots
// dropped, the part before the first dot cut to 8 characters and the part
// after it to 3 ("UPLOADSNEW.DIR " is UPLOADSN.DIR). out holds dosnamemax;
// the result's length is returned, 0 for a name of nothing but dots and spaces.
size_t hostdosname(const char* name, size_t len, char* out);
// A name read as code page 437, the board's own, in UTF-8: ASCII stays, each
// byte from 128 to 255 becomes its character's 2 or 3 bytes. 0 where the
// result and its NUL do not fit outsize.
size_t hostcp437utf8(const char* name, size_t len, char* out, size_t outsize);

// Reads the drive map of the DOSBox configuration that KEZ_DOSBOX_CONF
// names, once, before any file of the board is opened; with the variable
// unset or empty there is none, and on DOS it means nothing. False when the
// configuration cannot be used: cause (hostcausemax bytes) then names it.
constexpr size_t hostcausemax = hostpathmax + 64;  // the path, with room to spare
bool hostreaddrives(char* cause, size_t causesize);

// Opens an existing regular file, never creating or truncating it. Anything
// else (missing, a directory, a FIFO, a device, no right to it) gives
// hostnofile, without blocking.
hostfile hostopenread(const char* dospath);
// For reading and writing. A file that nobody may write (the host's form of
// the DOS read-only attribute) is refused, even where the user could.
hostfile hostopenupdate(const char* dospath);
// Whether the repair could open a listing, which a look has open for
// reading, for writing: false where its read-only attribute (the host's
// form of it), the drive or the mount forbids it, told as the open for
// writing would tell it. True where the system cannot tell.
bool hostcanupdate(const char* dospath);
// Whether a DOS path names anything at all, found as hostopenread would
// find it: false only where the system says that nothing is there (or the
// path cannot name a file here), so that a file kez may not look at still
// counts as one.
bool hostexists(const char* dospath);
// Whether a DOS path names no file, in a directory that is there: a
// listing that the board makes at its first use. False where the file is
// there, its directory is not, or the system cannot tell.
bool hostnotyet(const char* dospath);

// A file that another program holds, a sharing or lock violation (another
// node of a board, with SHARE loaded or on a network), is tried again for
// this long before it is refused, as board software does.
constexpr long hostsharewaitms = 3000;

// The file's size in bytes, -1 where the system cannot tell it (it has
// explained why).
int64_t hostfilesize(hostfile f);
// The size a file had at its open, where the open's own check told it
// (POSIX's fstat), for no call of its own; -1 where the open tells none
// (DOS, Windows): hostfilesize asks then.
#if defined(_WIN32) || defined(KEZ_DOS)
inline int64_t hostopensize(hostfile) { return -1; }
#else
int64_t hostopensize(hostfile f);
#endif
// Reads up to n bytes: the count read, 0 at the end of the file, -1 on error.
long hostread(hostfile f, void* buf, long n);
// The same at a 64-bit offset, leaving no position behind.
long hostpread(hostfile f, void* buf, long n, int64_t off);
// Moves the position that hostread reads from to off. False on an error.
bool hostseek(hostfile f, int64_t off);
// Turns into a bar each byte at off + bars[0..n-1] whose line still asks for
// it in the file as it is now (hostwantsbar), and writes no other byte: a
// change another program made meanwhile to any other byte of the file
// stays, and a line that moved is left alone. bars ascend and lie within
// the len bytes at off. *stored counts the bars written. False when the
// bars could not be written, the file having been cut short meanwhile
// among them. back holds for each bar how far back from it its check
// reads, as the scan found it (to the CR before its line before: see
// readback in scan.h), for the host to read no more than that; block holds
// the bytes the scan decided by, block[i] at off + i, its bars in
// (decidedalike), blocksize bytes of buffer.
bool hostputbars(hostfile f, int64_t off, long len, const uint32_t* bars, const uint16_t* back, size_t n,
                 size_t* stored, unsigned char* block, long blocksize);
// Marks the file modified now, once bars were stored into it: a store into
// a mapping does not mark it on every file system (tmpfs leaves the time
// alone), and a backup that goes by the time would miss the repair.
void hosttouch(hostfile f);
// Whether the byte at w[p], offset woff + p of file f, still asks for its
// bar by the rule of rule.h (storecheck), in the file as it is now: w holds
// n bytes of it from woff on (the block, a mapping of it, or nothing), and
// where they do not reach far enough the bytes around the bar are read
// from the file. 1 for a bar, 0 for none, -1 when a read failed (hostpread
// has explained it), hostcutshort when the file no longer holds the bar's
// byte: another program cut it short meanwhile, and a bar written there
// would grow it again.
constexpr int hostcutshort = -2;
#ifndef KEZ_DOS
int hostwantsbar(hostfile f, const unsigned char* w, size_t n, int64_t woff, size_t p);
#endif
// Bytes around a bar that its check reads at the most (rule.h): the CR
// before its line before, and its piece's bytes after it.
constexpr int readbackmax = storeback;
constexpr int readaftermax = storeahead;
// Bytes after a bar compared with the block's (decidedalike): its line's
// first byte after its leading spaces is most often one or two on.
constexpr size_t readafter = 2;
// Whether the file's bytes now around a bar, now[0, back + 1 + after) from
// back bytes before it, are those the scan decided it by, seen[] (the
// block's, the bars before it in), the bar's own byte still a space: then
// the decision stands, no check again. The bytes after must hold the
// line's first one after its leading spaces, which decided it too; where
// the spaces run on past them, the check decides (storecheck).
inline bool decidedalike(const unsigned char* now, const unsigned char* seen, size_t back, size_t after) {
  return now[back] == ' ' && ((after > 0 && seen[back + 1] != ' ') || (after > 1 && seen[back + 2] != ' ')) &&
         memcmp(now, seen, back) == 0 && memcmp(now + back + 1, seen + back + 1, after) == 0;
}
// The stores of hostputbars, into the bytes of a mapped window, p standing
// for offset off of the file, window bytes before it and len bytes from it
// on readable, block and back as hostputbars has them: each bar whose line
// still asks for it gets it, in order, so a line sees the bar of the line
// before. Returns how many
// did; *failed is set to -1 when the file could not be read back, to
// hostcutshort when another program cut it short (the caller explains
// that), else to 0.
size_t hoststorebars(hostfile f, unsigned char* p, int64_t off, int64_t window, int64_t len, const uint32_t* bars,
                     const uint16_t* back, size_t n, const unsigned char* block, int* failed);
// What tells one file from another, whatever path led to it: its device
// and inode on POSIX, its volume and file ID on Windows, and on DOS two
// digests of the name DOS itself resolves for it (its true name, which
// holds the drive, the whole directory and the 8.3 name in capitals).
struct hostid_struct {
  uint64_t a, b;
};
// The identity of a file just opened by hostopenread or hostopenupdate from
// dospath. False when the system cannot tell it.
bool hostfileid(hostfile f, const char* dospath, hostid_struct* id);
// The same of the file a DOS path names, without opening it for reading:
// false, and nothing explained, where nothing is there or the system
// cannot tell.
bool hostpathid(const char* dospath, hostid_struct* id);
// Where the file's next hole starts, at or after off, and where the data
// after a hole starts: a hole reads as NULs, in which no line needs a bar,
// so the scan passes it over unread. hostnexthole gives INT64_MAX where the
// system cannot tell (no hole then), hostnextdata -1 where no data follows.
#ifdef KEZ_DOS
// FAT has no holes: the scan's look for them folds away.
inline int64_t hostnexthole(hostfile, int64_t) { return INT64_MAX; }
inline int64_t hostnextdata(hostfile, int64_t off) { return off; }
#else
int64_t hostnexthole(hostfile f, int64_t off);
int64_t hostnextdata(hostfile f, int64_t off);
#endif
// Closes the file; false when the system reports a delayed error.
bool hostclose(hostfile f);

// A seam for tests: after this many more calls, reads (hostread, hostpread)
// or writes (hostputbars) fail as a device error would. -1: never.
// beforebars, where set, runs after a block is read and before its bars are
// written, where another program's change would do the most harm.
struct hostfaults_struct {
  long reads;
  long writes;
  void (*beforebars)();
};
extern hostfaults_struct hostfaults;
#ifndef KEZ_DOS
// The same seam's: where set, runs before each open of a file, given its
// DOS path, to change a file at a chosen moment (on DOS, fault.com's /M
// does it).
extern void (*hostbeforeopen)(const char* dospath);
#endif
// Counts a call against one of the counts above; true when it fails.
bool hostfaulted(long* left);
#ifndef KEZ_DOS
// The same seam's count of what the lookups of paths cost where names
// differ by case: each path or name looked for (a stat), and each
// directory read for its names.
struct hostlookups_struct {
  long looks;
  long dirreads;
};
extern hostlookups_struct hostlookups;
#endif

// Provided by the program, not the host layer: ends the run as interrupted,
// with its closing line. The DOS host calls it at the first file call after
// a Ctrl-C or Ctrl-Break.
[[noreturn]] void hostinterrupted();

// Splits a command line into arguments in place, as Windows does
// (CommandLineToArgvW, the C runtime's rule): spaces and tabs part them
// outside quotes; a '"' opens or closes a quoted part and is dropped, three
// in a row give one '"'; 2n backslashes before a '"' give n, and 2n+1 give n
// and a literal '"'; other backslashes are kept. argv gets a pointer to each
// argument and must hold strlen(line) / 2 + 1 of them; returns the count.
// The DOS build splits its command tail with it, so that one batch line
// gives both builds the same arguments.
int hostsplitargs(char* line, char** argv);

// Whether the command line reached the program whole. DOS hands a program
// at most 126 characters of it, and a shell may cut a longer one without a
// word; elsewhere it always does.
bool hostcmdlinewhole();

#ifndef KEZ_DOS
// The DOS path each open file came from, for the explanation of a read, a
// write or a close that fails: remembered at the open, forgotten at the
// close. hostnameof gives nullptr for a file it does not know. (On DOS the
// host keeps the callers' own pointers: its data segment has no room for
// copies.)
void hostremembername(hostfile f, const char* dospath);
const char* hostnameof(hostfile f);
void hostforgetname(hostfile f);
#endif

// Readies the process before anything else runs: output that has lost its
// reader must fail as a write, never end the run.
void hoststart();
// The program's arguments as bytes of the board's code page, as a batch
// file holds them: where the host hands them over in another, they are
// taken again from the command line (argv itself where that fails).
char** hostargs(int argc, char** argv);

#ifdef KEZ_DOS
// Bytes of a listing read at a time. On DOS the block shares one 64 KiB
// segment with the 100 records of the directory list, the stack and the
// texts that explain a failure; a larger one saves DOS calls, which a 386
// feels.
constexpr long listblockmax = 24 * 1024;
constexpr int listblockalign = 16;
#else
// Bytes of a listing read at a time: a multiple of every host's page size,
// in a buffer aligned to a page, since the kernel copies into a misaligned
// one several times slower.
constexpr long listblockmax = 128 * 1024;
constexpr int listblockalign = 4096;
#endif

// What the help adds on this host, after the usage, as text for the program
// to print: how its usual shell takes a DOS path, and how drives are
// mapped. Nothing on DOS, where a path is typed as DOS takes it and DOS has
// the drives.
#ifdef KEZ_DOS
inline const char* hosthelp() { return ""; }
#else
const char* hosthelp();
#endif

// Clears the screen of the terminal or console the program runs on, never
// through standard output. With no such screen it does nothing.
void hostclearconsole();

// Writes one line of text, and the host's line end, to standard error
// (handle 2 on DOS, which a batch file cannot redirect, so the sysop at the
// console sees it), unbuffered, after what standard output holds so far.
// A failure's explanation goes there: the DOS path and the host path, the
// system's reason, what mends it. A write that fails is let go: it never
// fails the run. The host layer explains every failure of its own calls
// (opens, reads, writes, closes, the DOSBox configuration) but for an open
// of an empty path, whose stage says where it came from.
void hostexplain(const char* text);
// The line hostexplain writes: text, each byte in it that a terminal acts
// on as "?" (a line feed a path read from a shifted record may hold, a
// name's ESC), so that it stays one line and does nothing to the screen,
// and lineend, cut to fit outsize with the line end kept. Its length. The
// bytes acted on are C0 and DEL everywhere, and on POSIX hosts 0x80 to 0x9F
// too, the C1 controls (0x9B is a terminal's CSI); on DOS and Windows
// consoles those are code page 437 letters (0x9A is U with diaeresis).
constexpr size_t hostexplainmax = 2 * hostpathmax + 512;  // two paths, and the words around them
#if defined(_WIN32) || defined(KEZ_DOS)
constexpr const char* hostlineend = "\r\n";
constexpr bool hostc1controls = false;
#else
constexpr const char* hostlineend = "\n";
constexpr bool hostc1controls = true;
#endif
size_t hostexplainline(const char* text, const char* lineend, char* out, size_t outsize);

// An explanation of a failure, the one way kez writes one, the program and
// every host layer alike: "kez: " and its parts, texts, numbers and drive
// letters, as one line on standard error.
//
//   explain(dospath, " is on drive ", letter(d), ":, which is not mapped.");
//
// A DOS path as where(path) is shown with its host path beside it (see
// hostwhere), on DOS as it is:
//
//   explain(where(cnames), " holds ", lines, " lines.");
//
// A call is one call of explainv with its parts and a tag for each ("s" a
// text, "w" a DOS path, "n" a number, "c" a letter), made from the parts'
// types, so that a tag and its part never disagree. Each part pushed once,
// and one call: on DOS the explanations are a large share of the 32 KiB of
// code.
struct letter_struct {
  char c;
};
inline letter_struct letter(char c) { return {c}; }
struct where_struct {
  const char* dospath;
};
inline where_struct where(const char* dospath) { return {dospath}; }
void explainv(const char* tags, ...);
inline const char* explainarg(const char* text) { return text; }
inline int64_t explainarg(int64_t number) { return number; }
inline int explainarg(letter_struct l) { return l.c; }
// A DOS path crosses the call as bytes of another type than a text's, for
// its tag.
inline const unsigned char* explainarg(where_struct w) { return reinterpret_cast<const unsigned char*>(w.dospath); }
template <class T>
struct explaintag_struct;  // by the type a part crosses the call as
template <>
struct explaintag_struct<const char*> {
  static constexpr char tag = 's';
};
template <>
struct explaintag_struct<const unsigned char*> {
  static constexpr char tag = 'w';
};
template <>
struct explaintag_struct<int64_t> {
  static constexpr char tag = 'n';
};
template <>
struct explaintag_struct<int> {
  static constexpr char tag = 'c';
};
template <class T>
T explainvalue();  // named in decltype only
template <class... P>
struct explaintags_struct {
  static constexpr char tags[sizeof...(P) + 1] = {
      explaintag_struct<decltype(explainarg(explainvalue<P>()))>::tag..., '\0'};
};
template <class... P>
__attribute__((always_inline)) inline void explain(P... parts) {
  explainv(explaintags_struct<P...>::tags, explainarg(parts)...);
}

// A notice: the explanation of something kez followed as the board
// follows it, which is no failure (a line longer than the field the board
// keeps it in). It goes to standard error as any explanation does, but to
// the log (/e) only on a run that writes there anyway: it is held until a
// failure's explanation goes there, and written before it, so that a run
// that ends with 0 or 5 leaves the log as it was.
extern bool explainingnotice;
template <class... P>
inline void notice(P... parts) {
  explainingnotice = true;
  explain(parts...);
  explainingnotice = false;
}

// The file the explanations are kept in too (/e), a DOS path: from the call
// on, each explanation's line is appended to it as well, with the host's
// line end. It is opened at the first line it gets (hostlogopen), never
// before, so that a run with nothing to tell leaves it as it was, not even
// made; made where it is missing, and held to the run's end, only ever
// appended to (under /n too) and never read. A run's part of it begins with
// a line of the date and time, in a form that sorts, and the command line
// (hostkeepargs). One that cannot be opened, and a write to it that fails,
// end the log, and hostlogend, at the run's end, tells it once, on standard
// error; the run goes on without it. Nothing happens for an empty path.
void hostlogto(const char* dospath);
void hostlogopen();
// A line for the log alone, which it opens where it is not yet: text is
// changed (the bytes a screen acts on become "?").
void hostlogline(char* text);
void hostlogend();
// The command line, for the log's first line of a run: kept before any
// argument is read, and so changed (hostkeepargs), its arguments each after
// a space, as typed (hostcmdtail). DOS keeps its own command tail.
#ifdef KEZ_DOS
constexpr size_t hostcmdtailmax = 128;
inline void hostkeepargs(int, char**) {}
#else
constexpr size_t hostcmdtailmax = 1024;
void hostkeepargs(int argc, char** argv);
#endif
const char* hostcmdtail();
// The date and time here, as the host's clock has them.
struct hosttime_struct {
  int year, month, day, hour, minute;
};
void hostnow(hosttime_struct* t);
// What each host does for it: opens the log for appending, made where
// missing, or hostnofile where it cannot, *reason then the system's words
// for why (it opens inside an explanation, and so explains nothing itself:
// hostlogend tells it); and writes n bytes at its end (false where that
// fails: hostlogend tells it once).
hostfile hostopenlog(const char* dospath, const char** reason);
bool hostwritelog(hostfile f, const char* bytes, size_t n);
// The log as explainv opened it, for the host's explainend: hostnofile
// for none. A write that fails is given to hostlogfailed.
hostfile hostlog();
void hostlogfailed();
// Bytes of an explanation for the log, where one is kept: a notice's held
// until a failure's explanation comes (then both are written, in order).
void hostlogput(const char* bytes, size_t n);

// What each host writes of an explanation, for explainv: the line begun,
// its parts, the line ended. On DOS each part goes to handle 2 as it comes,
// since a line's buffer would take the stack's room; elsewhere the line is
// built whole, and written in one call, so that two runs at once never mix
// their lines.
#ifdef KEZ_DOS
struct explain_struct {
  int unused;
};
#else
struct explain_struct {
  char line[hostexplainmax];
  size_t n;
};
#endif
void explainbegin(explain_struct* e);
void explainpart(explain_struct* e, const char* text);
void explainpart(explain_struct* e, int64_t number);
void explainpart(explain_struct* e, letter_struct l);
void explainend(explain_struct* e);

#endif
