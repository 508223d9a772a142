// The host layer on MS-DOS, where a DOS path is the path DOS itself opens:
// its drives, its current directory, its name rules and its code page.
#include "host.h"

#include <cstdio>
#include <cstring>

#include "dos/dos.h"
#include "rule.h"

namespace {

// A Ctrl-C or Ctrl-Break since the last file call ends the run now, with its
// closing line: every byte written so far is a whole bar.
void breakpoint() {
  if (dosbreak) hostinterrupted();
}

// A file another node holds: DOS errors 32 (sharing violation) and 33 (lock
// violation), which SHARE and network redirectors report.
bool heldelsewhere(uint16_t error) { return error == 32 || error == 33; }
constexpr uint32_t sharewait = uint32_t(hostsharewaitms * 182 / 10000);  // in ticks of the BIOS timer

// The listing that bars went into, while it is open; 0 for none (handle 0
// is standard input, never a file kez opens).
hostfile barred;

uint32_t ticksince(uint32_t start) { return (dosticks() + dosticksaday - start) % dosticksaday; }

uint16_t lasterror;  // of the last DOS call that failed

// INT 21h with these registers in and the others 0: a call in few bytes.
__attribute__((noinline)) dosregs_struct dos(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  dosregs_struct r = {ax, bx, cx, dx, 0, 0, false};
  intdos(&r);
  return r;
}

// Bytes of an explanation, to handle 2 (a write that fails is let go) and
// to the log, where one is kept. No Ctrl-C is looked for here: the
// explanation that one would end the run with must not break into this one.
void puterrbytes(const char* bytes, uint16_t n) {
  dosregs_struct r = {0x4000, 2, n, dospointer(bytes), 0, 0, false};
  intdos(&r);
  hostlogput(bytes, n);
}

// Explanations, on handle 2: the console, which a batch file cannot
// redirect. Written a part at a time, each control byte as "?", so that
// no buffer of a line's length takes room from the stack or the data.
void puterr(const char* s) {
  constexpr int chunkmax = 64;  // bytes a write
  char chunk[chunkmax];
  int n = 0;
  for (;; s++) {
    if (n == chunkmax || (*s == '\0' && n > 0)) {
      puterrbytes(chunk, uint16_t(n));
      n = 0;
    }
    if (*s == '\0') return;
    unsigned char c = static_cast<unsigned char>(*s);
    chunk[n++] = c < 0x20 || c == 0x7f ? '?' : char(c);
  }
}

// DOS's reason for an error: its words, then its number.
const char* reasonof(uint16_t error) {
  switch (error) {
    case 2: return "file not found";
    case 3: return "path not found";
    case 4: return "too many open files";
    case 5: return "access denied";
    case 15: return "no such drive";
    case 21: return "drive not ready";
    case 32: return "sharing violation";
    case 33: return "lock violation";
    case 83: return "critical error";
    default: return "error";
  }
}

// "kez: what path: words (DOS n)." for the DOS call that failed.
void explainerror(const char* what, const char* path, uint16_t error) {
  explain(what, path, ": ", reasonof(error), " (DOS ", int64_t(error), ").");
}

// An open DOS refused, and what mends it.
void explainopen(const char* dospath, uint16_t error, bool update) {
  explainerror("", dospath, error);
  if (error == 5 && update) explain("read-only files are not repaired (ATTRIB -R); /n reads them.");
  if (error == 32 || error == 33) explain("held by another program for 3 seconds: try again later.");
}

// The DOS paths of the files open now, for the explanation of a read, a
// write or a close that fails: a run holds three at once at most, and the
// log. The
// callers' own paths, which each keeps while its file is open: the data
// segment has no room for copies.
constexpr int namedmax = 4;  // and the log
struct named_struct {
  hostfile f;  // 0: a free entry (handle 0 is standard input, never a file kez opens)
  const char* dospath;
};
named_struct named[namedmax];

named_struct* nameof(hostfile f) {
  for (named_struct& n : named)
    if (n.f == f) return &n;
  return nullptr;
}

void explainio(hostfile f, const char* what, uint16_t error) {
  const named_struct* n = nameof(f);
  explainerror(what, n != nullptr ? n->dospath : "a file", error);
}


// Opens a file with INT 21h function 3Dh, deny-none, so that every other
// node of the board may go on reading and writing it (and kez opens what
// they hold the same way); a character device (CON, NUL, a port) opens
// too, and is refused at once by its device information. A file held
// elsewhere is tried again, about every 1/9 s, for sharewait ticks, as
// board software does, and then is refused. A clock that does not move (a
// resident program that swallows the timer's interrupt) must not make the
// wait endless: the tries are counted too, and a pause between them also
// ends after a few sweeps of the timer chip, which counts on whatever
// becomes of its interrupt, or after a count of passes, should that chip
// read still too. Each pass asks DOS whether a key waits (function 0Bh), at
// which DOS looks for a Ctrl-C, so that one ends the wait at once.
constexpr uint32_t sharepause = 2;                           // ticks between two tries
constexpr int sharetries = int(sharewait / sharepause) + 2;  // what the clock allows, and one more
constexpr int sharesweeps = 4;  // of the timer chip: a tick (55 ms) each, or half of one: 2 ticks at the least
// A pass takes a microsecond at the least, on the fastest machine: 100,000
// of them never end a pause before the clock would.
constexpr long sharepasses = 100000;

hostfile openregular(const char* dospath, uint16_t mode) {
  size_t n = strlen(dospath);
  if (n == 0 || n + 1 > hostpathmax) return hostnofile;
  const uint32_t start = dosticks();
  dosregs_struct r;
  for (int tries = 1;; tries++) {
    breakpoint();
    r = {uint16_t(0x3d40 | mode), 0, 0, dospointer(dospath), 0, 0, false};
    intdos(&r);
    if (!r.carry || !heldelsewhere(r.ax)) break;
    uint32_t tried = ticksince(start);
    if (tried >= sharewait || tries >= sharetries) break;
    uint16_t chip = dostimerchip();
    int sweeps = 0;
    for (long pass = 0; pass < sharepasses && sweeps < sharesweeps && ticksince(start) < tried + sharepause && !dosbreak;
         pass++) {
      dosidle();
      dosregs_struct key = {0x0b00, 0, 0, 0, 0, 0, false};
      intdos(&key);
      uint16_t now = dostimerchip();
      if (now > chip) sweeps++;  // back at its top: a sweep has ended
      chip = now;
    }
  }
  if (r.carry) {
    explainopen(dospath, r.ax, (mode & 3) != 0);
    return hostnofile;
  }
  hostfile f = r.ax;
  dosregs_struct info = {0x4400, uint16_t(f), 0, 0, 0, 0, false};
  intdos(&info);
  if (info.carry || (info.dx & 0x80) != 0) {
    hostclose(f);
    explain(dospath, ": a device, not a file.");
    return hostnofile;
  }
  if (named_struct* free = nameof(0)) *free = {f, dospath};
  return f;
}

bool seek(hostfile f, uint32_t off, uint16_t how, uint32_t* at) {
  breakpoint();
  dosregs_struct r = {uint16_t(0x4200 | how), uint16_t(f), uint16_t(off >> 16), uint16_t(off & 0xffff), 0, 0, false};
  intdos(&r);
  *at = uint32_t(r.dx) << 16 | r.ax;
  if (r.carry) lasterror = r.ax;
  return !r.carry;
}

// DOS reads and writes at most 65535 bytes a call; kez asks for far fewer.
long transfer(uint16_t function, hostfile f, const void* buf, long n) {
  breakpoint();
  dosregs_struct r = {uint16_t(function << 8), uint16_t(f), uint16_t(n), dospointer(buf), 0, 0, false};
  intdos(&r);
  if (r.carry) lasterror = r.ax;
  return r.carry ? -1 : long(r.ax);
}

// The DOS calls of the bars, the most a repair makes, without a register
// block: AX, BX, CX and DX in; AX out, or -1 where DOS reports an error.
// Always in line: Clang's -Oz would make each a call, which costs a bar
// more than the call to DOS itself, and in line it takes less room too.
__attribute__((always_inline)) inline long dosbarcall(uint16_t ax, hostfile f, uint16_t cx, uint16_t dx) {
  uint16_t bx = uint16_t(f);
  uint8_t carry;
  dosretries = 0;
  asm volatile("int $0x21\n\tsetc %1" : "+a"(ax), "=qm"(carry), "+b"(bx), "+c"(cx), "+d"(dx) : : "memory", "cc");
  if (carry) lasterror = ax;
  return carry ? -1 : long(ax);
}

}  // namespace

bool hostpath(const char* dospath, char* out, size_t outsize) {
  size_t n = strlen(dospath);
  if (n == 0 || n + 1 > outsize) return false;
  memcpy(out, dospath, n + 1);
  return true;
}

// INT 21h function 19h, the current drive, and 47h, its current directory
// (64 bytes at most, without the drive and the first backslash).
bool hostcwd(char* out, size_t outsize) {
  if (outsize < 3 + 64) return false;
  out[0] = char('A' + (dos(0x1900).ax & 0xff));
  out[1] = ':';
  out[2] = '\\';
  dosregs_struct r = {0x4700, 0, 0, 0, dospointer(out + 3), 0, false};
  intdos(&r);
  return !r.carry;
}

// INT 21h function 60h resolves a path as DOS opens it, whether or not the
// file is there.
bool hostresolve(const char* path, char* out, size_t outsize) {
  if (outsize < 128) return false;
  out[0] = '\0';  // a DOS without the call leaves it as it was, and no carry
  dosregs_struct r = {0x6000, 0, 0, 0, dospointer(path), dospointer(out), false};
  intdos(&r);
  return !r.carry && out[0] != '\0';
}

// DOS's drives are its own: no configuration maps them.
bool hostreaddrives(char*, size_t) { return true; }

// A read-only file does not open for writing: DOS refuses it itself.
hostfile hostopenread(const char* dospath) { return openregular(dospath, 0); }

hostfile hostopenupdate(const char* dospath) { return openregular(dospath, 2); }

namespace {

// INT 21h function 4300h, the attributes: no open, so nothing another node
// holds is troubled. 0 where the name is there, else DOS's error; -1 for
// a name no path holds.
int attributes(const char* dospath) {
  size_t n = strlen(dospath);
  if (n == 0 || n + 1 > hostpathmax) return -1;
  breakpoint();
  dosregs_struct r = {0x4300, 0, 0, dospointer(dospath), 0, 0, false};
  intdos(&r);
  return r.carry ? int(r.ax) : 0;
}

}  // namespace

// The read-only attribute, which DOS gives a CD-ROM's files too.
bool hostcanupdate(const char* dospath) {
  const dosregs_struct r = dos(0x4300, 0, 0, dospointer(dospath));
  if (r.carry || (r.cx & 1) == 0) return true;
  explain(dospath, ": read-only, so the repair leaves it (ATTRIB -R mends that); /n reads it.");
  return false;
}

// Only "file not found", "path not found" and "invalid drive" (2, 3 and
// 15) say that nothing is there; a drive not ready, where the
// critical-error handler failed the call, leaves it unknown.
bool hostexists(const char* dospath) {
  const int error = attributes(dospath);
  return error >= 0 && error != 2 && error != 3 && error != 15;
}

// DOS tells the two apart itself: "file not found" (2), or "path not
// found" (3).
bool hostnotyet(const char* dospath) { return attributes(dospath) == 2; }

namespace {

// The test seam's failures read as a device's: DOS's "read fault".
constexpr uint16_t faulterror = 30;

long readfailed(hostfile f, uint16_t error) {
  explainio(f, "reading ", error);
  return -1;
}

}  // namespace

long hostread(hostfile f, void* buf, long n) {
  if (hostfaulted(&hostfaults.reads)) return readfailed(f, faulterror);
  long got = transfer(0x3f, f, buf, n);
  return got < 0 ? readfailed(f, lasterror) : got;
}

// DOS offsets are 32 bits: a FAT file holds at most 4 GiB less one byte.
long hostpread(hostfile f, void* buf, long n, int64_t off) {
  if (hostfaulted(&hostfaults.reads)) return readfailed(f, faulterror);
  uint32_t at;
  if (off < 0 || off > int64_t(UINT32_MAX)) return readfailed(f, 1);
  if (!seek(f, uint32_t(off), 0, &at)) return readfailed(f, lasterror);
  long got = transfer(0x3f, f, buf, n);
  return got < 0 ? readfailed(f, lasterror) : got;
}

int64_t hostfilesize(hostfile f) {
  uint32_t size;
  if (!seek(f, 0, 2, &size)) return readfailed(f, lasterror);
  return size;
}

bool hostseek(hostfile f, int64_t off) {
  uint32_t at;
  return off >= 0 && off <= int64_t(UINT32_MAX) && seek(f, uint32_t(off), 0, &at);
}

namespace {

bool writefailed(hostfile f, uint16_t error) {
  explainio(f, "writing ", error);
  return false;
}

// A file cut short by another program meanwhile.
bool cutshort(hostfile f) {
  const named_struct* n = nameof(f);
  explain(n != nullptr ? n->dospath : "a file", ": cut short by another program meanwhile.");
  return false;
}

}  // namespace

namespace {

// Reads n bytes at from into buf, moving there first where the file does
// not stand there (pos): the count read, -1 where DOS failed.
long readat(hostfile f, uint32_t from, uint16_t n, unsigned char* buf, uint32_t* pos) {
  if (from != *pos && dosbarcall(0x4200, f, uint16_t(from >> 16), uint16_t(from)) < 0) return -1;
  const long got = dosbarcall(0x3f00, f, n, dospointer(buf));
  if (got >= 0) *pos = from + uint32_t(got);
  return got;
}

}  // namespace

// One byte a bar, each written where it goes, and only where its line still
// asks for it: the bytes that tell are read back first, back to the CR
// before the line before, as far as the scan found that, and a few after the
// bar, and no more, since each byte read costs a 386 more than its search.
// Where they are the bytes the scan decided the bar by (but for the bar's
// own, not written yet), its decision stands; any other is checked again
// (storecheck), and where those bytes do not reach far enough, the most a
// check needs is read. A bar takes four DOS calls: a move to its window,
// the read, a move back to the bar, the write. So another program's change
// since the block was read stays. A bar at or
// past the end of a file cut short meanwhile would grow it again, so the
// length is taken first, and a read back that comes up short of the bar
// ends the bars the same way.
bool hostputbars(hostfile f, int64_t off, long len, const uint32_t* bars, const uint16_t* back, size_t n,
                 size_t* stored, unsigned char* block, long) {
  static unsigned char around[readbackmax + 1 + readaftermax];
  *stored = 0;
  barred = f;
  if (hostfaulted(&hostfaults.writes)) return writefailed(f, faulterror);
  uint32_t size;
  if (!seek(f, 0, 2, &size)) return writefailed(f, lasterror);
  if (off < 0 || off > int64_t(UINT32_MAX)) return writefailed(f, 1);
  const uint32_t base = uint32_t(off), end = base + uint32_t(len);
  uint32_t pos = size;     // where the file stands
  uint32_t winfrom = 0;    // the file's offset of around[0]
  for (size_t k = 0; k < n; k++) {
    breakpoint();
    const uint32_t where = base + bars[k];
    if (where >= size) return cutshort(f);
    const uint32_t from = back[k] > where ? 0 : where - back[k];
    uint32_t to = where + 1 + readafter < size ? where + 1 + readafter : size;  // the bytes wanted end here
    winfrom = from;
    long got = readat(f, from, uint16_t(to - from), around, &pos);
    if (got < 0) return writefailed(f, lasterror);
    if (pos <= where) return cutshort(f);
    int wants = from >= base && pos == to && to <= end &&
                        decidedalike(around, block + (from - base), where - from, to - where - 1)
                    ? 1
                    : storemore;
    for (int tries = 0; wants == storemore && tries < 2; tries++) {
      if (tries > 0) {
        // The most a check reads.
        winfrom = where > uint32_t(storeback) ? where - storeback : 0;
        to = where + 1 + storeahead < size ? where + 1 + storeahead : size;
        got = readat(f, winfrom, uint16_t(to - winfrom), around, &pos);
        if (got < 0) return writefailed(f, lasterror);
        if (pos <= where) return cutshort(f);
      }
      wants = storecheck(around, pos - winfrom, winfrom, where - winfrom, pos == size);
    }
    if (wants != 1) continue;
    // Back to the bar, from where the reads left the file: a move by a
    // signed 32-bit distance, mostly back by a few bytes.
    const uint32_t rel = where - pos;
    if (dosbarcall(0x4201, f, uint16_t(rel >> 16), uint16_t(rel)) < 0) return writefailed(f, lasterror);
    const long put = dosbarcall(0x4000, f, 1, dospointer("|"));
    if (put < 0) return writefailed(f, lasterror);
    if (put != 1) return writefailed(f, 39);  // DOS's "disk full": nothing written
    pos = where + 1;
    ++*stored;
  }
  return true;
}

// DOS itself stamps a file it wrote when the file is closed.
void hosttouch(hostfile) {}

// INT 21h function 60h resolves a path as DOS opens it: drive, directory,
// 8.3 name, capitals, SUBST and JOIN undone. Two FNV-1a digests of it with
// different starting values stand for the 128 bytes the table cannot hold.
bool hostfileid(hostfile, const char* dospath, hostid_struct* id) {
  constexpr int truenamemax = 128;  // what function 60h fills at most
  char truename[truenamemax];
  truename[0] = '\0';  // a DOS without the call leaves it as it was, and no carry
  dosregs_struct r = {0x6000, 0, 0, 0, dospointer(dospath), dospointer(truename), false};
  intdos(&r);
  if (r.carry || truename[0] == '\0') return false;
  uint64_t a = 0xcbf29ce484222325u, b = 0x84222325cbf29ce4u;
  for (int k = 0; k < truenamemax && truename[k] != '\0'; k++) {
    a = (a ^ static_cast<unsigned char>(truename[k])) * 0x100000001b3u;
    b = (b ^ static_cast<unsigned char>(truename[k])) * 0x100000001b3u;
  }
  *id = {a, b};
  return true;
}


// The true name needs no open: it is the path's.
bool hostpathid(const char* dospath, hostid_struct* id) { return hostfileid(0, dospath, id); }

// No Ctrl-C is looked for here: a listing whose bars failed is closed, and
// its failure reported, before the key ends the run. What a Ctrl-C leaves
// open the runtime closes at the end. DOS may keep a closed file's last
// writes, its directory entry among them, in its buffers: those of a file
// that got bars are written at once, and a write that fails there is the
// close's failure, a delayed write error. A file opened for writing that
// got none left DOS nothing to write: no call for it.
bool hostclose(hostfile f) {
  dosregs_struct r = {0x3e00, uint16_t(f), 0, 0, 0, 0, false};
  intdos(&r);
  bool ok = !r.carry;
  if (!ok) explainio(f, "closing ", r.ax);
  if (f == barred) {
    barred = 0;
    constexpr uint16_t writefault = 29;  // DOS's error for a write the disk refused
    if (!dosflush()) {
      explainio(f, "writing DOS's buffers for ", writefault);
      ok = false;
    }
  }
  if (named_struct* n = nameof(f)) n->f = 0;
  return ok;
}

void explainbegin(explain_struct*) {
  fflush(stdout);  // what the transcript holds so far comes first where both go to the screen
  puterr("kez: ");
}

void explainpart(explain_struct*, const char* text) { puterr(text); }

void explainpart(explain_struct*, int64_t number) {
  char digits[24];
  char* p = digits + sizeof digits - 1;
  *p = '\0';
  uint32_t v = number < 0 ? 0 - uint32_t(number) : uint32_t(number);  // a FAT file's, a board's numbers: 32 bits
  do *--p = char('0' + v % 10);
  while ((v /= 10) > 0);
  if (number < 0) *--p = '-';
  puterr(p);
}

void explainpart(explain_struct*, letter_struct l) {
  const char text[2] = {l.c, '\0'};
  puterr(text);
}

void explainend(explain_struct*) { puterrbytes("\r\n", 2); }

// The log: made where it is missing (INT 21h function 3Ch, which opens it
// in compatibility mode, so it is closed at once), then opened deny-none
// for writing (3Dh), as every file kez opens, and written at its end; a
// device is none. Function 4300h tells a file missing from one whose
// directory is not there. It opens within an explanation, so its calls are
// DOS's own, which explain nothing: *reason is DOS's error, in words.
hostfile hostopenlog(const char* dospath, const char** reason) {
  const uint16_t path = dospointer(dospath);
  dosregs_struct r = dos(0x4300, 0, 0, path);
  if (r.carry && r.ax == 2) {
    r = dos(0x3c00, 0, 0, path);
    if (!r.carry) r = dos(0x3e00, r.ax);
  }
  if (!r.carry) r = dos(0x3d41, 0, 0, path);
  const uint16_t f = r.ax;
  if (!r.carry) {
    r = dos(0x4400, f);
    if (!r.carry && (r.dx & 0x80) == 0) {
      r = dos(0x4202, f);
      if (!r.carry) return f;
    }
    const uint16_t error = r.carry ? r.ax : 5;  // a device: no file to keep a log in
    dos(0x3e00, f);
    r.ax = error;
  }
  *reason = reasonof(r.ax);
  return hostnofile;
}

bool hostwritelog(hostfile f, const char* bytes, size_t n) {
  dosregs_struct r = {0x4000, uint16_t(f), uint16_t(n), dospointer(bytes), 0, 0, false};
  intdos(&r);
  return !r.carry && r.ax == n;
}

void hostexplain(const char* text) { explain(text); }

// DOS's clock: INT 21h function 2Ah the date, 2Ch the time.
void hostnow(hosttime_struct* t) {
  const dosregs_struct date = dos(0x2a00), time = dos(0x2c00);
  *t = {date.cx, date.dx >> 8, date.dx & 0xff, time.cx >> 8, time.cx & 0xff};
}

void hoststart() {}

// DOS's buffer holds 126 characters and the CR. A tail that fills it, or
// whose count byte says 127 as some shells put there, may have been cut
// (DOSBox cuts a longer one without a word), and what is left of it could
// name another file or conference.
bool hostcmdlinewhole() {
  constexpr unsigned char tailfull = 126;
  return dostail[0] < tailfull;
}

char** hostargs(int, char** argv) { return argv; }

// The tail as DOS handed it over, cut at its CR, without the spaces a
// redirection after it leaves.
const char* hostcmdtail() {
  char* tail = reinterpret_cast<char*>(dostail) + 1;
  size_t n = dostail[0] < hostcmdtailmax - 1 ? dostail[0] : hostcmdtailmax - 2;
  while (n > 0 && tail[n - 1] == ' ') n--;
  tail[n] = '\0';
  return tail;
}

// The text screen, through the BIOS, never through standard output: 25 rows
// across the screen's width blanked in the colours of the character under
// the cursor without its blink bit, the cursor to the top-left corner of
// the page shown.
void hostclearconsole() {
  dosregs_struct mode = {0x0f00, 0, 0, 0, 0, 0, false};  // AH = columns, BH = the page shown
  intbios(&mode);
  uint16_t columns = mode.ax >> 8;
  uint16_t page = mode.bx & 0xff00;
  dosregs_struct cell = {0x0800, page, 0, 0, 0, 0, false};  // AH = the attribute at the cursor
  intbios(&cell);
  uint16_t colours = uint16_t((cell.ax & 0x7f00));
  dosregs_struct scroll = {0x0600, colours, 0x0000, uint16_t((24 << 8) | ((columns - 1) & 0xff)), 0, 0, false};
  intbios(&scroll);
  dosregs_struct home = {0x0200, page, 0, 0x0000, 0, 0, false};
  intbios(&home);
}
