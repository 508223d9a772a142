// What the host layers of every system share.
#include "host.h"

#include "rule.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

hostfaults_struct hostfaults = {-1, -1, nullptr};
#ifndef KEZ_DOS
void (*hostbeforeopen)(const char*) = nullptr;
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

// The log (/e): none, open, or given up after a write to it failed (not
// yet told, or told).
enum log_enum { lognone, logopen, logbroken, loggivenup };
log_enum logstate = lognone;
constexpr size_t logpathmax = 128;  // a DOS path's 127 characters, and its NUL
char logpath[logpathmax];
hostfile logfile = hostnofile;

}  // namespace

void hostlogto(const char* dospath) {
  const size_t n = strlen(dospath);
  if (n == 0 || n >= logpathmax) return;
  memcpy(logpath, dospath, n + 1);
  logfile = hostopenlog(logpath);
  if (logfile == hostnofile) {
    explain("no log is kept in ", logpath, " this run: the explanations go to standard error only.");
    return;
  }
  logstate = logopen;
}

void hostlogend() {
  if (logstate != logbroken) return;
  logstate = loggivenup;
  explain("writing the log ", logpath, " failed: the explanations after that went to standard error only.");
}

hostfile hostlog() { return logstate == logopen ? logfile : hostnofile; }

void hostlogfailed() {
  if (logstate == logopen) logstate = logbroken;
}

bool explainingnotice = false;

namespace {

// The notices held for the log until a failure's explanation goes there:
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

// No write of nothing: to DOS, one of 0 bytes cuts the file where it stands.
bool logwrite(hostfile log, const char* bytes, size_t n) {
  if (n == 0 || hostwritelog(log, bytes, n)) return true;
  hostlogfailed();
  return false;
}

}  // namespace

void hostlogput(const char* bytes, size_t n) {
  const hostfile log = hostlog();
  if (log == hostnofile) return;
  if (explainingnotice && !logwritten) {
    heldlost = heldlost || heldlen + n > heldmax;
    if (heldlost) return;
    memcpy(held + heldlen, bytes, n);
    heldlen += n;
    if (n > 0 && bytes[n - 1] == '\n') heldlines = heldlen;
    return;
  }
  if (!logwritten) {
    logwritten = true;
    if (!logwrite(log, held, heldlines)) return;
  }
  logwrite(log, bytes, n);
}

void explainv(const char* tags, ...) {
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
  if (hostlog() == hostnofile) return;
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
    snprintf(n->dospath, sizeof n->dospath, "%s", dospath);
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
#endif

#ifndef KEZ_DOS
// The check before a bar on the hosts that store bars through a mapping or
// a read back of their own; kez.exe has its own, in host_dos.cc.
namespace {

// Bytes read from the file at a time where the check needs more than it
// was given: a line before that is long, spaces that run on.
constexpr long stepmax = 4096;

// The first byte of f at or after off that is no space; nextnone at the
// file's end, -2 where a read failed (hostpread has explained it).
int nextbyte(hostfile f, int64_t off) {
  unsigned char step[stepmax];
  for (;;) {
    const long got = hostpread(f, step, stepmax, off);
    if (got < 0) return -2;
    if (got == 0) return nextnone;
    for (long k = 0; k < got; k++)
      if (step[k] != ' ') return step[k];
    off += got;
  }
}

// Whether the line that ends at the line feed at lf, offset at of f, is one
// of a file's lines as far as the line itself tells: a file's first line, or
// a continuation line. before bytes before lf are readable; past them the
// line is read from f. 1, 0, or -1 where a read failed.
int beforeinfile(hostfile f, const unsigned char* lf, int64_t at, int64_t before) {
  const unsigned char* q = lastlinefeed(lf - before, size_t(before));
  if (q != nullptr || at == before) {  // the whole line is at hand
    const unsigned char* line = q != nullptr ? q + 1 : lf - before;
    return selfinfile(line, size_t(lf - line)) ? 1 : 0;
  }
  // The rest of it is read back from the file, to the line feed before it.
  bool bar = memchr(lf - before, barbyte, size_t(before)) != nullptr;
  unsigned char step[stepmax];
  int64_t end = at - before, start = 0;
  while (end > 0) {
    const long want = end < stepmax ? long(end) : stepmax;
    const long got = hostpread(f, step, want, end - want);
    if (got < 0) return -1;
    if (got != want) return 0;  // cut short meanwhile: the bars after it will find so
    const unsigned char* lf2 = lastlinefeed(step, size_t(want));
    const unsigned char* from = lf2 != nullptr ? lf2 + 1 : step;
    bar = bar || memchr(from, barbyte, size_t(step + want - from)) != nullptr;
    if (lf2 != nullptr) {
      start = end - want + (from - step);
      break;
    }
    end -= want;
  }
  unsigned char head[headmax];
  const size_t raw = size_t(at - start);
  const long n = raw < size_t(headmax) ? long(raw) : headmax;
  const long got = n > 0 ? hostpread(f, head, n, start) : 0;
  if (got < 0) return -1;
  if (got != n) return 0;
  return linekind(head, raw, bar) != textkind ? 1 : 0;
}

}  // namespace

int hostwantsbar(hostfile f, const unsigned char* p, int64_t at, int64_t before, int64_t after) {
  // A bar of the file's first line, which has no line before it, or one
  // whose bytes before it the caller could not give.
  if (at < barcol || before < barcol || p[-barcol] != lfbyte) return 0;
  // The line before first, then the bar's own line, whose bytes the store
  // right after depends on most: another program that saves the listing
  // meanwhile moves them first of all.
  const int infile = beforeinfile(f, p - barcol, at - barcol, before - barcol);
  if (infile <= 0) return infile;
  // One compare of the line's first 32 bytes, the bar's own byte the last,
  // then its first byte after its leading spaces, most often the one after
  // the one after the bar.
  if (!barcolspaces(p - barat) || p[-barcol] != lfbyte) return 0;
  int64_t k = 1;
  while (k <= after && p[k] == ' ') k++;
  const int next = k <= after ? p[k] : nextbyte(f, at + k);
  if (next == -2) return -1;
  return next == barbyte ? 0 : 1;
}

size_t hoststorebars(hostfile f, unsigned char* p, int64_t off, int64_t window, int64_t len, const uint32_t* bars,
                     size_t n, bool* failed) {
  size_t stored = 0;
  *failed = false;
  for (size_t k = 0; k < n; k++) {
    unsigned char* b = p + bars[k];
    // Another program's byte stays, and so does a line it moved: the bar
    // goes only where the line still asks for it.
    const int wants = hostwantsbar(f, b, off + bars[k], window + bars[k], len - bars[k] - 1);
    if (wants < 0) {
      *failed = true;
      break;
    }
    if (wants == 0) continue;
    *b = barbyte;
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
