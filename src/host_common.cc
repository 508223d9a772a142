// What the host layers of every system share.
#include "host.h"

#include "rule.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

hostfaults_struct hostfaults = {-1, -1, nullptr};
#ifndef KEZ_DOS
void (*hostbeforeopen)(const char*) = nullptr;
hostlookups_struct hostlookups = {0, 0};
#endif

bool hostfaulted(long* left) {
  if (*left < 0) return false;
  if (*left == 0) return true;
  --*left;
  return false;
}

size_t hostexplainline(const char* text, const char* lineend, char* out, size_t outsize) {
  size_t n = 0, end = strlen(lineend);
  if (outsize <= end) return 0;
  for (; *text != '\0' && n + end + 1 < outsize; text++) {
    unsigned char c = static_cast<unsigned char>(*text);
    out[n++] = c < 0x20 || c == 0x7f || (hostc1controls && c >= 0x80 && c <= 0x9f) ? '?' : char(c);
  }
  memcpy(out + n, lineend, end + 1);
  return n + end;
}
namespace {

// The log (/e): none, its path known (opened at the first line it gets),
// open, refused at its open or given up after a write to it failed (not
// yet told), or told so.
enum log_enum { lognone, logpending, logopen, logrefused, logbroken, loggivenup };
log_enum logstate = lognone;
constexpr size_t logpathmax = 128;  // a DOS path's 127 characters, and its NUL
char logpath[logpathmax];
hostfile logfile = hostnofile;
const char* logreason = "";  // why it was refused
// The notices held for the log until a line of the run's own goes there:
// whole lines of them, as many as fit; those past it stay on standard
// error only.
#ifdef KEZ_DOS
constexpr size_t heldmax = 512;
#else
constexpr size_t heldmax = 4096;
#endif
char held[heldmax];
size_t heldlen = 0, heldlines = 0;
bool heldlost = false, logwritten = false;

#ifndef KEZ_DOS
// The arguments as given, for the line that begins a run's part of the log,
// each after a space, cut to fit. (DOS keeps its command tail.)
char cmdline[hostcmdtailmax];
#endif

// Writes one line and the host's line end to the log, each byte that a
// screen acts on as "?", as on standard error.
void logwrite(char* text) {
  for (char* c = text; *c != '\0'; c++) {
    const unsigned char b = static_cast<unsigned char>(*c);
    if (b < 0x20 || b == 0x7f || (hostc1controls && b >= 0x80 && b <= 0x9f)) *c = '?';
  }
  if (!hostwritelog(logfile, text, strlen(text)) || !hostwritelog(logfile, hostlineend, strlen(hostlineend)))
    hostlogfailed();
}

// Two digits, for the date and the time.
char* puttwo(char* p, int n) {
  *p++ = char('0' + n / 10 % 10);
  *p++ = char('0' + n % 10);
  return p;
}

}  // namespace

#ifndef KEZ_DOS
void hostkeepargs(int argc, char** argv) {
  size_t n = 0;
  for (int k = 1; k < argc; k++) {
    if (n + 1 < hostcmdtailmax) cmdline[n++] = ' ';
    for (const char* a = argv[k]; *a != '\0' && n + 1 < hostcmdtailmax; a++) cmdline[n++] = *a;
  }
  cmdline[n] = '\0';
}

const char* hostcmdtail() { return cmdline; }
#endif

bool explainingnotice = false;

void hostlogto(const char* dospath) {
  const size_t n = strlen(dospath);
  if (n == 0 || n >= logpathmax || logstate != lognone) return;
  memcpy(logpath, dospath, n + 1);
  logstate = logpending;
}

// The log is opened at the first line it gets, never before, so that a run
// with nothing to tell leaves it as it was; its first line then tells when
// the run was, in a form that sorts, and the command line. It opens within
// an explanation, so one that cannot is told at the run's end.
void hostlogopen() {
  if (logstate != logpending) return;
  logfile = hostopenlog(logpath, &logreason);
  if (logfile == hostnofile) {
    logstate = logrefused;
    return;
  }
  logstate = logopen;
  hosttime_struct t;
  hostnow(&t);
  static char line[17 + 3 + hostcmdtailmax];  // "2027-01-04 02:30 kez" and the command line
  char* p = puttwo(puttwo(line, t.year / 100), t.year);
  *p++ = '-';
  p = puttwo(p, t.month);
  *p++ = '-';
  p = puttwo(p, t.day);
  *p++ = ' ';
  p = puttwo(p, t.hour);
  *p++ = ':';
  p = puttwo(p, t.minute);
  strcpy(p, " kez");
  strcpy(p + 4, hostcmdtail());
  logwrite(line);
}

void hostlogline(char* text) {
  hostlogopen();
  if (logstate != logopen) return;
  if (!logwritten) {
    logwritten = true;
    if (heldlines > 0 && !hostwritelog(logfile, held, heldlines)) hostlogfailed();
  }
  if (logstate == logopen) logwrite(text);
}

void hostlogend() {
  const log_enum was = logstate;
  if (was != logbroken && was != logrefused) return;
  logstate = loggivenup;
  if (was == logrefused)
    explain("no log was kept in ", logpath, " this run (", logreason, "): the explanations went to standard error only.");
  else
    explain("writing the log ", logpath, " failed: the explanations after that went to standard error only.");
}

hostfile hostlog() { return logstate == logopen ? logfile : hostnofile; }

void hostlogfailed() {
  if (logstate == logopen) logstate = logbroken;
}

namespace {

// No write of nothing: to DOS, one of 0 bytes cuts the file where it stands.
bool logwrite(hostfile log, const char* bytes, size_t n) {
  if (n == 0 || hostwritelog(log, bytes, n)) return true;
  hostlogfailed();
  return false;
}

}  // namespace

void hostlogput(const char* bytes, size_t n) {
  if (logstate == lognone) return;
  // A notice waits for a line of the run's own: a run with nothing else to
  // tell leaves the log as it was.
  if (explainingnotice && !logwritten) {
    heldlost = heldlost || heldlen + n > heldmax;
    if (heldlost) return;
    memcpy(held + heldlen, bytes, n);
    heldlen += n;
    if (n > 0 && bytes[n - 1] == '\n') heldlines = heldlen;
    return;
  }
  hostlogopen();
  const hostfile log = hostlog();
  if (log == hostnofile) return;
  if (!logwritten) {
    logwritten = true;
    if (!logwrite(log, held, heldlines)) return;
  }
  logwrite(log, bytes, n);
}

void explainv(const char* tags, ...) {
  if (!explainingnotice) hostlogopen();
  explain_struct e;
  explainbegin(&e);
  va_list parts;
  va_start(parts, tags);
  for (; *tags != '\0'; tags++) {
    if (*tags == 's' || *tags == 'w') {
      const char* text = *tags == 's' ? va_arg(parts, const char*)
                                      : reinterpret_cast<const char*>(va_arg(parts, const unsigned char*));
      explainpart(&e, text);
#ifndef KEZ_DOS
      if (*tags == 'w') explainpart(&e, hostwhere(text));
#endif
    } else if (*tags == 'n') {
      explainpart(&e, va_arg(parts, int64_t));
    } else {
      explainpart(&e, letter(char(va_arg(parts, int))));
    }
  }
  va_end(parts);
  explainend(&e);
}

#ifndef KEZ_DOS
void explainbegin(explain_struct* e) {
  e->n = 0;
  explainpart(e, "kez: ");
}

void explainpart(explain_struct* e, const char* text) {
  for (; *text != '\0' && e->n + 1 < sizeof e->line; text++) e->line[e->n++] = *text;
}

void explainpart(explain_struct* e, int64_t number) {
  char digits[24];
  int k = 0;
  uint64_t v = number < 0 ? 0 - uint64_t(number) : uint64_t(number);
  do digits[k++] = char('0' + v % 10);
  while ((v /= 10) > 0);
  if (number < 0) digits[k++] = '-';
  while (k > 0 && e->n + 1 < sizeof e->line) e->line[e->n++] = digits[--k];
}

void explainpart(explain_struct* e, letter_struct l) {
  if (e->n + 1 < sizeof e->line) e->line[e->n++] = l.c;
}

void explainend(explain_struct* e) {
  e->line[e->n] = '\0';
  hostexplain(e->line);
  static char line[hostexplainmax];
  hostlogput(line, hostexplainline(e->line, hostlineend, line, sizeof line));
}

namespace {

// The DOS paths of the files open now: a run holds three at once at most
// (the conference-names file, a directory list, a listing), the tests a
// few more.
constexpr int namedmax = 8;
constexpr size_t dospathmax = 128;  // the longest DOS path kez holds, and its NUL
struct named_struct {
  hostfile f;  // hostnofile: a free entry
  char dospath[dospathmax];
};
named_struct named[namedmax] = {{hostnofile, ""}, {hostnofile, ""}, {hostnofile, ""}, {hostnofile, ""},
                                {hostnofile, ""}, {hostnofile, ""}, {hostnofile, ""}, {hostnofile, ""}};

named_struct* namedentry(hostfile f) {
  for (named_struct& n : named)
    if (n.f == f) return &n;
  return nullptr;
}

}  // namespace

void hostremembername(hostfile f, const char* dospath) {
  if (named_struct* n = namedentry(hostnofile)) {
    n->f = f;
    size_t k = 0;
    for (; k + 1 < sizeof n->dospath && dospath[k] != '\0'; k++) n->dospath[k] = dospath[k];
    n->dospath[k] = '\0';
  }
}

const char* hostnameof(hostfile f) {
  const named_struct* n = namedentry(f);
  return n != nullptr ? n->dospath : nullptr;
}

void hostforgetname(hostfile f) {
  if (named_struct* n = namedentry(f)) n->f = hostnofile;
}

// Here the program gets its command line as it was given.
bool hostcmdlinewhole() { return true; }

namespace {

bool isdosseparator(char c) { return c == '\\' || c == '/'; }
bool startsdriveletter(const char* p) { return ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':'; }

}  // namespace

void hostjoin(const char* dir, const char* path, char* out, size_t outsize) {
  const size_t root = startsdriveletter(dir) ? (isdosseparator(dir[2]) ? 3 : 2) : isdosseparator(dir[0]) ? 1 : 0;
  bool dos = startsdriveletter(dir);
  for (const char* d = dir; *d != '\0'; d++) dos = dos || *d == '\\';
  const char sep = dos ? '\\' : '/';
  size_t n = 0;
  for (; dir[n] != '\0' && n + 1 < outsize; n++) out[n] = dir[n];
  while (n > root && isdosseparator(out[n - 1])) n--;
  for (const char* p = path; *p != '\0';) {
    while (isdosseparator(*p)) p++;
    const char* name = p;
    while (*p != '\0' && !isdosseparator(*p)) p++;
    const size_t len = size_t(p - name);
    if (len == 0 || (len == 1 && name[0] == '.')) continue;
    if (len == 2 && name[0] == '.' && name[1] == '.') {
      while (n > root && !isdosseparator(out[n - 1])) n--;
      while (n > root && isdosseparator(out[n - 1])) n--;
      continue;
    }
    if (n > 0 && !isdosseparator(out[n - 1]) && n + 1 < outsize) out[n++] = sep;
    for (size_t k = 0; k < len && n + 1 < outsize; k++) {
      const char ch = name[k];
      out[n++] = dos && ch >= 'a' && ch <= 'z' ? char(ch - 'a' + 'A') : ch;
    }
  }
  out[n] = '\0';
}

// A path with its drive or root is resolved already, but for its names'
// case and its dots; a relative one from the current directory.
bool hostresolve(const char* path, char* out, size_t outsize) {
  static char cwd[hostpathmax];
  if (startsdriveletter(path) || isdosseparator(path[0])) {
    hostjoin(path, "", out, outsize);
    if (startsdriveletter(out))
      for (char* c = out; *c != '\0'; c++)
        if (*c >= 'a' && *c <= 'z') *c = char(*c - 'a' + 'A');
    return true;
  }
  if (!hostcwd(cwd, sizeof cwd)) return false;
  hostjoin(cwd, path, out, outsize);
  return true;
}
#endif

#ifndef KEZ_DOS
// The check before a bar on the hosts that store bars through a mapping or
// a read back of their own; kez.exe has its own, in host_dos.cc.
int hostwantsbar(hostfile f, const unsigned char* w, size_t n, int64_t woff, size_t p) {
  int r = storecheck(w, n, woff, p, false);
  if (r != storemore) return r;
  // The bytes that always reach far enough, from the file.
  unsigned char around[readbackmax + 1 + readaftermax];
  const int64_t at = woff + int64_t(p);
  const int64_t from = at > readbackmax ? at - readbackmax : 0;
  const long want = long(at - from) + 1 + readaftermax;
  const long got = hostpread(f, around, want, from);
  if (got < 0) return -1;
  if (got <= at - from) return hostcutshort;
  r = storecheck(around, size_t(got), from, size_t(at - from), got < want);
  return r == storemore ? 0 : r;
}

size_t hoststorebars(hostfile f, unsigned char* p, int64_t off, int64_t window, int64_t len, const uint32_t* bars,
                     const uint16_t* back, size_t n, const unsigned char* block, int* failed) {
  size_t stored = 0;
  *failed = 0;
  unsigned char* const w = p - window;
  for (size_t k = 0; k < n; k++) {
    // Another program's byte stays, and so does a line it moved: the bar
    // goes only where the line still asks for it.
    const size_t b = bars[k], at = size_t(window) + b;
    const int wants = b >= back[k] && b + 1 + readafter <= size_t(len) &&
                              decidedalike(p + (b - back[k]), block + (b - back[k]), back[k], readafter)
                          ? 1
                          : hostwantsbar(f, w, size_t(window + len), off - window, at);
    if (wants < 0) {
      *failed = wants;
      break;
    }
    if (wants == 0) continue;
    w[at] = barbyte;
    stored++;
  }
  return stored;
}

#endif

size_t hostdosname(const char* name, size_t len, char* out) {
  while (len > 0 && (name[len - 1] == ' ' || name[len - 1] == '.')) len--;
  size_t dot = 0;
  while (dot < len && name[dot] != '.') dot++;
  size_t base = dot < dosbasemax ? dot : dosbasemax;
  size_t n = 0;
  for (size_t i = 0; i < base; i++) out[n++] = name[i];
  if (dot < len) {
    size_t ext = len - dot - 1 < dosextmax ? len - dot - 1 : dosextmax;
    out[n++] = '.';
    for (size_t i = 0; i < ext; i++) out[n++] = name[dot + 1 + i];
  }
  out[n] = '\0';
  return n;
}

namespace {

// Code page 437's characters 128 to 255, as Unicode.
const uint16_t cp437high[128] = {
    0x00c7, 0x00fc, 0x00e9, 0x00e2, 0x00e4, 0x00e0, 0x00e5, 0x00e7,
    0x00ea, 0x00eb, 0x00e8, 0x00ef, 0x00ee, 0x00ec, 0x00c4, 0x00c5,
    0x00c9, 0x00e6, 0x00c6, 0x00f4, 0x00f6, 0x00f2, 0x00fb, 0x00f9,
    0x00ff, 0x00d6, 0x00dc, 0x00a2, 0x00a3, 0x00a5, 0x20a7, 0x0192,
    0x00e1, 0x00ed, 0x00f3, 0x00fa, 0x00f1, 0x00d1, 0x00aa, 0x00ba,
    0x00bf, 0x2310, 0x00ac, 0x00bd, 0x00bc, 0x00a1, 0x00ab, 0x00bb,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255d, 0x255c, 0x255b, 0x2510,
    0x2514, 0x2534, 0x252c, 0x251c, 0x2500, 0x253c, 0x255e, 0x255f,
    0x255a, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256c, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256b,
    0x256a, 0x2518, 0x250c, 0x2588, 0x2584, 0x258c, 0x2590, 0x2580,
    0x03b1, 0x00df, 0x0393, 0x03c0, 0x03a3, 0x03c3, 0x00b5, 0x03c4,
    0x03a6, 0x0398, 0x03a9, 0x03b4, 0x221e, 0x03c6, 0x03b5, 0x2229,
    0x2261, 0x00b1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00f7, 0x2248,
    0x00b0, 0x2219, 0x00b7, 0x221a, 0x207f, 0x00b2, 0x25a0, 0x00a0,
};

}  // namespace

size_t hostcp437utf8(const char* name, size_t len, char* out, size_t outsize) {
  size_t n = 0;
  for (size_t i = 0; i < len; i++) {
    unsigned c = static_cast<unsigned char>(name[i]);
    if (c >= 0x80) c = cp437high[c - 0x80];
    size_t need = c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
    if (n + need + 1 > outsize) return 0;
    if (need == 1) {
      out[n++] = char(c);
    } else if (need == 2) {
      out[n++] = char(0xc0 | c >> 6);
      out[n++] = char(0x80 | (c & 0x3f));
    } else {
      out[n++] = char(0xe0 | c >> 12);
      out[n++] = char(0x80 | (c >> 6 & 0x3f));
      out[n++] = char(0x80 | (c & 0x3f));
    }
  }
  out[n] = '\0';
  return n;
}
