// What the host layers of every system share.
#include "host.h"

#include <cstring>

hostfaults_struct hostfaults = {-1, -1, nullptr};

bool hostfaulted(long* left) {
  if (*left < 0) return false;
  if (*left == 0) return true;
  --*left;
  return false;
}

#ifndef KEZ_DOS
// Here the program gets its command line as it was given.
bool hostcmdlinewhole() { return true; }
#endif

int hostwantsbar(hostfile f, const unsigned char* p, int64_t at, int64_t before) {
  constexpr int64_t first = 31;  // a bar of the file's first line, which has no line before it
  static const unsigned char spaces[32] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                           ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  if (at <= first || before < 32) return 0;
  // One compare of the line's first 32 bytes, the bar's own byte the last.
  if (memcmp(p - 31, spaces, sizeof spaces) != 0 || p[-32] != '\n') return 0;
  // The line before, back from its line feed: most often the byte before
  // it already tells, or the CR and one more.
  for (int64_t k = 33; k <= before; k++) {
    if (p[-k] == '\n') return 0;
    if (!blankbyte(p[-k])) return 1;
  }
#ifdef KEZ_DOS
  constexpr long backmax = 32;  // bytes read back from the file at a time, on a stack of 3 KiB
#else
  constexpr long backmax = 512;  // bytes read back from the file at a time
#endif
  unsigned char back[backmax];
  for (int64_t end = at - before; end > 0;) {
    const long want = end < backmax ? long(end) : backmax;
    if (hostpread(f, back, want, end - want) != want) return -1;
    for (long k = want; k > 0; k--) {
      if (back[k - 1] == '\n') return 0;
      if (!blankbyte(back[k - 1])) return 1;
    }
    end -= want;
  }
  return 0;  // the line before is the file's first, and blank
}

size_t hoststorebars(hostfile f, unsigned char* p, int64_t off, int64_t window, const uint32_t* bars, size_t n,
                     bool* failed) {
  size_t stored = 0;
  *failed = false;
  for (size_t k = 0; k < n; k++) {
    unsigned char* b = p + bars[k];
    // Another program's byte stays, and so does a line it moved: the bar
    // goes only where the line still asks for it.
    const int wants = hostwantsbar(f, b, off + bars[k], window + bars[k]);
    if (wants < 0) {
      *failed = true;
      break;
    }
    if (wants == 0) continue;
    *b = '|';
    stored++;
  }
  return stored;
}

int hostsplitargs(char* line, char** argv) {
  char* s = line;
  char* d = line;  // the arguments are never longer than what they are made of
  int argc = 0;
  while (*s == ' ' || *s == '\t') s++;
  if (*s == '\0') return 0;
  argv[argc++] = d;
  int quotes = 0;     // 1 inside a quoted part
  int backslashes = 0;  // just before this byte
  while (*s != '\0') {
    if ((*s == ' ' || *s == '\t') && quotes == 0) {
      *d++ = '\0';
      backslashes = 0;
      do s++;
      while (*s == ' ' || *s == '\t');
      if (*s != '\0') argv[argc++] = d;
    } else if (*s == '\\') {
      *d++ = *s++;
      backslashes++;
    } else if (*s == '"') {
      if (backslashes % 2 == 0) {
        d -= backslashes / 2;
        quotes++;
      } else {
        d -= backslashes / 2 + 1;
        *d++ = '"';
      }
      s++;
      backslashes = 0;
      for (; *s == '"'; s++) {
        if (++quotes == 3) {
          *d++ = '"';
          quotes = 0;
        }
      }
      if (quotes == 2) quotes = 0;
    } else {
      *d++ = *s++;
      backslashes = 0;
    }
  }
  *d = '\0';
  return argc;
}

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

#ifndef KEZ_DOS

#include <cstdio>
#include <cstring>

namespace {

bool isblankbyte(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\n'; }

char upperbyte(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// Whether the len bytes at p are word, ignoring ASCII case.
bool isword(const char* p, size_t len, const char* word) {
  size_t n = strlen(word);
  if (len != n) return false;
  for (size_t i = 0; i < n; i++)
    if (upperbyte(p[i]) != upperbyte(word[i])) return false;
  return true;
}

bool isletter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A drive as MOUNT takes it: "c" or "c:".
bool isdriveword(const char* p, size_t len) {
  return (len == 1 || len == 2) && isletter(p[0]) && (len == 1 || p[1] == ':');
}

uint32_t drivebit(char letter) { return uint32_t(1) << (upperbyte(letter) - 'A'); }

struct word_struct {
  const char* p;
  size_t len;
};

// The words of a command's arguments as DOSBox splits them: at spaces only;
// a word that starts with a double quote runs to the next one, which ends
// it, and the quotes are no part of it. False for more than mountargsmax.
bool splitwords(const char* p, size_t len, word_struct* words, int* count) {
  *count = 0;
  size_t i = 0;
  while (i < len) {
    if (p[i] == ' ') {
      i++;
      continue;
    }
    if (*count == mountargsmax) return false;
    word_struct& w = words[(*count)++];
    if (p[i] == '"') {
      w.p = p + ++i;
      while (i < len && p[i] != '"') i++;
      w.len = size_t(p + i - w.p);
      if (i < len) i++;  // the closing quote
    } else {
      w.p = p + i;
      while (i < len && p[i] != ' ') i++;
      w.len = size_t(p + i - w.p);
    }
  }
  return true;
}

// The drives that the words of an unreadable or image line may name.
uint32_t drivewords(const word_struct* words, int count) {
  uint32_t bits = 0;
  for (int k = 0; k < count; k++)
    if (isdriveword(words[k].p, words[k].len)) bits |= drivebit(words[k].p[0]);
  return bits;
}

void unreadable(mountline_struct* m, const word_struct* words, int count) {
  m->kind = mountunreadable;
  m->drives = drivewords(words, count);
}

// "-u X", the only unmount kez reads: DOSBox's versions agree on it.
bool readunmount(const word_struct* words, int count, mountline_struct* m) {
  int at = -1;
  for (int k = 0; k < count; k++)
    if (isword(words[k].p, words[k].len, "-u")) at = k;
  if (at < 0) return false;
  if (count == 2 && at == 0 && isdriveword(words[1].p, words[1].len)) {
    m->kind = mountunmount;
    m->drive = upperbyte(words[1].p[0]);
  } else {
    unreadable(m, words, count);
  }
  return true;
}

// The options a directory mount may carry that take a value, and those
// that stand alone: none of them changes which directory is mounted.
const char* const valueoptions[] = {"-t", "-label", "-freesize", "-size", "-usecd"};
const char* const flagoptions[] = {"-ro", "-pr", "-aspi", "-noioctl", "-ioctl", "-ioctl_dio", "-ioctl_dx", "-ioctl_mci"};

void readmount(const word_struct* words, int count, mountline_struct* m) {
  const char* type = "dir";
  size_t typelen = 3;
  int positional[mountargsmax];
  int npositional = 0;
  for (int k = 0; k < count; k++) {
    const word_struct& w = words[k];
    bool valued = false, flag = false;
    for (const char* o : valueoptions) valued = valued || isword(w.p, w.len, o);
    for (const char* o : flagoptions) flag = flag || isword(w.p, w.len, o);
    if (valued) {
      if (k + 1 == count) return unreadable(m, words, count);
      if (isword(w.p, w.len, "-t")) {
        type = words[k + 1].p;
        typelen = words[k + 1].len;
      }
      k++;
    } else if (flag) {
      if (isword(w.p, w.len, "-ro")) m->readonly = true;
    } else if (w.len > 1 && w.p[0] == '-') {
      return unreadable(m, words, count);
    } else {
      positional[npositional++] = k;
    }
  }
  if (npositional == 0) return;  // MOUNT alone lists the drives
  // The type as MOUNT compares it: exactly, in lower case.
  auto istype = [&](const char* t) { return typelen == strlen(t) && memcmp(type, t, typelen) == 0; };
  if (istype("cdrom")) m->readonly = true;
  else if (!istype("dir") && !istype("floppy")) return unreadable(m, words, count);
  const word_struct& drive = words[positional[0]];
  if (npositional != 2 || !isdriveword(drive.p, drive.len)) return unreadable(m, words, count);
  const word_struct& path = words[positional[1]];
  if (path.len == 0 || path.len >= sizeof m->path) return unreadable(m, words, count);
  m->kind = mountdir;
  m->drive = upperbyte(drive.p[0]);
  memcpy(m->path, path.p, path.len);
  m->path[path.len] = '\0';
}

}  // namespace

void hostmountline(const char* line, size_t len, mountline_struct* m) {
  m->kind = mountnone;
  m->drive = '\0';
  m->readonly = false;
  m->drives = 0;
  m->path[0] = '\0';
  size_t i = 0;
  while (len > 0 && isblankbyte(line[len - 1])) len--;
  while (i < len && isblankbyte(line[i])) i++;
  if (i < len && line[i] == '@') i++;  // echo off for this line
  while (i < len && (line[i] == ' ' || line[i] == '\t')) i++;
  // The command's name ends where DOSBox's shell ends it; "Z:\" and ".COM"
  // name the same program.
  size_t start = i;
  while (i < len && line[i] != ' ' && line[i] != '\t' && line[i] != '/' && line[i] != '=') i++;
  const char* name = line + start;
  size_t namelen = i - start;
  if (namelen > 3 && isword(name, 3, "z:\\")) name += 3, namelen -= 3;
  if (namelen > 4 && isword(name + namelen - 4, 4, ".com")) namelen -= 4;
  bool image = isword(name, namelen, "imgmount");
  if (!image && !isword(name, namelen, "mount")) return;

  static word_struct words[mountargsmax];
  int count = 0;
  const char* args = line + i;
  size_t argslen = len - i;
  bool split = splitwords(args, argslen, words, &count);
  // A variable, a redirection or a tab changes the words as the shell
  // hands them over: kez cannot tell what DOSBox mounted.
  bool plain = split && (argslen == 0 || args[0] == ' ');
  for (size_t k = 0; k < argslen; k++)
    if (strchr("\t%<>|", args[k]) != nullptr) plain = false;
  if (!plain) return unreadable(m, words, count);
  if (readunmount(words, count, m)) return;
  if (image) {
    m->kind = mountimage;
    m->drives = drivewords(words, count);
    return;
  }
  readmount(words, count, m);
}

void hostdosboxbegin(dosboxmap_struct* map) {
  for (dosboxdrive_struct& d : map->drive) {
    d.kind = drivenone;
    d.line = 0;
    d.root[0] = '\0';
  }
  map->drive['Z' - 'A'].kind = drivenomap;  // DOSBox's own drive, which holds MOUNT itself
  map->inautoexec = false;
  map->line = 0;
}

namespace {

#ifdef _WIN32
constexpr char homesplit = '\\';
// A path that names the same directory whatever DOSBox's current directory
// and drive: "C:\X", "C:/X", or a share's "\\server\share".
bool isabsolute(const char* p) {
  return (isletter(p[0]) && p[1] == ':' && (p[2] == '\\' || p[2] == '/')) || (p[0] == '\\' && p[1] == '\\');
}
#else
constexpr char homesplit = '/';
bool isabsolute(const char* p) { return p[0] == '/'; }
#endif

// A mount's directory, as DOSBox resolves it: "~" or "~/" at its start
// stands for the home directory where there is one. False when it does not
// fit.
bool resolvehome(const char* path, const char* home, char* out, size_t outsize) {
  bool tilde = path[0] == '~' && (path[1] == '\0' || path[1] == homesplit);
  if (!tilde || home == nullptr || home[0] == '\0') {
    if (strlen(path) >= outsize) return false;
    strcpy(out, path);
    return true;
  }
  size_t h = strlen(home), rest = strlen(path + 1);
  if (h + rest >= outsize) return false;
  memcpy(out, home, h);
  memcpy(out + h, path + 1, rest + 1);
  return true;
}

void applymount(dosboxmap_struct* map, const mountline_struct* m, const char* home, probefunc probe) {
  if (m->kind == mountunmount) {
    if (m->drive != 'Z') map->drive[m->drive - 'A'].kind = drivenone;
    return;
  }
  if (m->kind == mountimage || m->kind == mountunreadable) {
    for (int d = 0; d < dosboxdrives; d++) {
      if ((m->drives & (uint32_t(1) << d)) == 0) continue;
      // A second image on a mounted drive is refused; a line kez cannot
      // read may have done anything to it.
      if (m->kind == mountunreadable || map->drive[d].kind == drivenone) map->drive[d].kind = drivenomap;
    }
    return;
  }
  if (m->kind != mountdir) return;
  dosboxdrive_struct& d = map->drive[m->drive - 'A'];
  if (d.kind != drivenone) return;  // DOSBox refuses to mount a drive twice: the first mount stays
  if (!resolvehome(m->path, home, d.root, sizeof d.root)) {
    d.kind = drivenomap;
    return;
  }
  if (!isabsolute(d.root)) {
    d.kind = driverelative;
    d.line = map->line;
    return;
  }
  // DOSBox mounts nothing where the directory is missing, so a later mount
  // of the drive can take it; a file is a disk image to newer versions.
  int what = probe(d.root);
  if (what == pathmissing) return;
  d.kind = what == pathother ? drivenomap : m->readonly ? drivereadonly : drivedir;
}

}  // namespace

void hostdosboxline(dosboxmap_struct* map, const char* line, size_t len, bool cut, const char* home, probefunc probe) {
  map->line++;
  size_t i = 0;
  while (i < len && isblankbyte(line[i])) i++;
  while (len > i && !cut && isblankbyte(line[len - 1])) len--;
  if (i == len || line[i] == '#' || line[i] == '%') return;  // DOSBox skips these in every section
  if (line[i] == '[') {
    const char* end = static_cast<const char*>(memchr(line + i, ']', len - i));
    if (end == nullptr) return;
    map->inautoexec = isword(line + i + 1, size_t(end - line - i - 1), "autoexec");
    return;
  }
  if (!map->inautoexec) return;
  static mountline_struct m;
  hostmountline(line + i, len - i, &m);
  if (cut && m.kind != mountnone) {  // its path or its options may be past the cut
    if (m.drive != '\0') m.drives |= drivebit(m.drive);
    m.kind = mountunreadable;
  }
  applymount(map, &m, home, probe);
}

bool hostdosboxread(hostfile f, dosboxmap_struct* map, const char* home, probefunc probe) {
  constexpr size_t blockmax = 16 * 1024;  // bytes read at a time: a whole configuration, mostly
  static char block[blockmax];
  static char line[dosboxlinemax];
  size_t len = 0;
  bool cut = false;
  for (;;) {
    long got = hostread(f, block, sizeof block);
    if (got < 0) return false;
    if (got == 0) break;
    for (long k = 0; k < got; k++) {
      char c = block[k];
      if (c == '\n') {
        hostdosboxline(map, line, len, cut, home, probe);
        len = 0;
        cut = false;
      } else if (len < sizeof line) {
        line[len++] = c;
      } else {
        cut = true;
      }
    }
  }
  if (len > 0 || cut) hostdosboxline(map, line, len, cut, home, probe);
  return true;
}

bool hostdosboxrelative(const dosboxmap_struct* map, uint32_t taken, const char* conf, char* cause, size_t causesize) {
  for (int d = 0; d < dosboxdrives; d++) {
    if (map->drive[d].kind != driverelative || (taken & (uint32_t(1) << d)) != 0) continue;
    snprintf(cause, causesize, "%s, line %ld: a relative path for %c:", conf, map->drive[d].line, char('A' + d));
    return true;
  }
  return false;
}

#endif
