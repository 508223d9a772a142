// The drive map of a DOSBox configuration, read as DOSBox 0.74-3 reads it.
#include "dosbox.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// What an unknown %VARIABLE% expands to: DOSBox's batch reader drops every
// byte below 32 but tab, escape and backspace, so no line holds this one.
constexpr char unknownbyte = '\x01';

// The configuration reader's trim, and C's isspace, which the shell's is.
bool isconfblank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\n'; }
bool isspacebyte(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
char upperbyte(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
bool isletter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isdigitbyte(char c) { return c >= '0' && c <= '9'; }

// Whether the len bytes at p are word, ignoring ASCII case.
bool isword(const char* p, size_t len, const char* word) {
  size_t n = strlen(word);
  if (len != n) return false;
  for (size_t i = 0; i < n; i++)
    if (upperbyte(p[i]) != upperbyte(word[i])) return false;
  return true;
}
bool startsword(const char* p, const char* word) {
  for (; *word != '\0'; p++, word++)
    if (upperbyte(*p) != upperbyte(*word)) return false;
  return true;
}

char* ltrim(char* s) {
  while (*s != '\0' && isspacebyte(*s)) s++;
  return s;
}
char* trim(char* s) {
  size_t n = strlen(s);
  while (n > 0 && isspacebyte(s[n - 1])) s[--n] = '\0';
  return ltrim(s);
}

// The sections of Debian's DOSBox 0.74-3 build (no debugger, with IPX): a
// header naming another leaves the current section as it is.
const char* const sections[] = {"sdl",  "dosbox",   "render", "cpu",      "mixer",  "midi", "sblaster",
                                "gus",  "speaker",  "joystick", "serial", "dos",  "ipx",  "autoexec"};

// --- the environment ---------------------------------------------------------

bool samename(const char* entry, const char* name, size_t len) {
  for (size_t i = 0; i < len; i++)
    if (entry[i] == '\0' || upperbyte(entry[i]) != upperbyte(name[i])) return false;
  return entry[len] == '=';
}

// The value of a variable, or nullptr where [autoexec] has not set it.
const char* getvar(const dosboxmap_struct* map, const char* name, size_t len) {
  if (len == 0) return nullptr;
  for (size_t at = 0; at < map->envlen; at += strlen(map->env + at) + 1)
    if (samename(map->env + at, name, len)) return map->env + at + len + 1;
  return nullptr;
}

// SET as DOSBox's shell does it: the name upper-cased, an empty value
// removes it. Where DOSBox's environment may lack the room (it holds the
// sound cards' variables too, which kez does not count), the value is
// unknown from then on.
void setvar(dosboxmap_struct* map, const char* name, size_t len, const char* value) {
  size_t w = 0;
  for (size_t at = 0; at < map->envlen;) {
    size_t n = strlen(map->env + at) + 1;
    if (!samename(map->env + at, name, len)) memmove(map->env + w, map->env + at, n), w += n;
    at += n;
  }
  map->envlen = w;
  if (value[0] == '\0') return;
  constexpr size_t theirs = 32 + 100;  // PATH and COMSPEC, then the sound cards' as for AUTOEXEC.BAT
  constexpr size_t room = 5;           // SetEnv keeps this many bytes free
  static const char unknown[2] = {unknownbyte, '\0'};
  size_t vlen = strlen(value);
  if (theirs + map->envlen + len + 1 + vlen + room >= dosboxenvmax) value = unknown, vlen = 1;
  if (map->envlen + len + 1 + vlen + 1 > sizeof map->env) return;
  char* e = map->env + map->envlen;
  for (size_t i = 0; i < len; i++) e[i] = upperbyte(name[i]);
  e[len] = '=';
  memcpy(e + len + 1, value, vlen + 1);
  map->envlen += len + 1 + vlen + 1;
}

// --- drives --------------------------------------------------------------------

uint32_t bit(int d) { return uint32_t(1) << d; }
constexpr int zdrive = 'Z' - 'A';

// A drive whose mapping depends on what kez cannot know. Z: stays
// DOSBox's own whatever a line does to it.
void refuse(dosboxmap_struct* map, int d, int why, long since) {
  if (d < 0 || d >= dosboxdrives || d == zdrive) return;
  dosboxdrive_struct& e = map->drive[d];
  if (e.kind == driverefused) return;  // its first cause stays
  e.kind = driverefused;
  e.why = why;
  e.line = map->line;
  e.since = since;
}

// Past a line that may change which lines run: every drive a later line
// mounts is refused.
void setunsure(dosboxmap_struct* map, int why) {
  if (map->unsure != 0) return;
  map->unsure = map->line;
  map->unsurewhy = why;
}
// A batch file, or a program that runs what its arguments say, may mount
// any drive still free, by lines kez does not see.
void mayrunanything(dosboxmap_struct* map, int why) {
  for (int d = 0; d < dosboxdrives; d++)
    if (map->drive[d].kind == drivenone) refuse(map, d, why, map->line);
  setunsure(map, why);
}
void cdromsunknown(dosboxmap_struct* map) {
  if (map->cdunknown == 0) map->cdunknown = map->line;
}

// --- the words of a program's command line ------------------------------------

constexpr int wordsmax = dosboxlinemax / 2 + 1;  // words of one byte, each with a space after
struct words_struct {
  const char* p[wordsmax];
  size_t len[wordsmax];
  bool gone[wordsmax];  // taken out as an option, as CommandLine's erase does
  int count;
  char text[dosboxlinemax + 2];
};
words_struct words;  // one program's at a time

// DOSBox's CommandLine: words part at spaces only; a word that starts with
// a double quote runs to the next one, which ends it.
void splitwords(const char* s, size_t n, words_struct* w) {
  memcpy(w->text, s, n);
  w->text[n] = '\0';
  w->count = 0;
  const char* c = w->text;
  while (*c != '\0') {
    if (*c == ' ') {
      c++;
      continue;
    }
    int k = w->count++;
    w->gone[k] = false;
    if (*c == '"') {
      w->p[k] = ++c;
      while (*c != '\0' && *c != '"') c++;
      w->len[k] = size_t(c - w->p[k]);
      if (*c == '"') c++;
    } else {
      w->p[k] = c;
      while (*c != '\0' && *c != ' ') c++;
      w->len[k] = size_t(c - w->p[k]);
    }
  }
}

// The n-th word left (from 1), as FindCommand counts, or -1.
int nthword(const words_struct* w, int n) {
  for (int k = 0; k < w->count; k++)
    if (!w->gone[k] && --n == 0) return k;
  return -1;
}
int nextword(const words_struct* w, int k) {
  for (k++; k < w->count && w->gone[k]; k++) {
  }
  return k < w->count ? k : -1;
}
// FindEntry: the first word left equal to name, ignoring case; with
// neednext, only where a word is left after it. -1 for none.
int findentry(const words_struct* w, const char* name, bool neednext) {
  for (int k = 0; k < w->count; k++) {
    if (w->gone[k] || !isword(w->p[k], w->len[k], name)) continue;
    if (neednext && nextword(w, k) < 0) return -1;
    return k;
  }
  return -1;
}
// FindString: the word after name, taking both out where remove says.
int findstring(words_struct* w, const char* name, bool remove) {
  int k = findentry(w, name, true);
  if (k < 0) return -1;
  int next = nextword(w, k);
  if (remove) w->gone[k] = w->gone[next] = true;
  return next;
}
int arglength(const words_struct* w) {
  int n = 0;
  for (int k = 0; k < w->count; k++) n += int(w->len[k]) + 1;
  return n > 0 ? n - 1 : 0;
}
bool wordunknown(const words_struct* w, int k) { return memchr(w->p[k], unknownbyte, w->len[k]) != nullptr; }
bool anyunknown(const words_struct* w) {
  for (int k = 0; k < w->count; k++)
    if (wordunknown(w, k)) return true;
  return false;
}
bool wordis(const words_struct* w, int k, const char* s) { return w->len[k] == strlen(s) && memcmp(w->p[k], s, w->len[k]) == 0; }

// A program's command line as DOSBox hands it over: the arguments after a
// space, cut at 126 bytes for the PSP; MOUNT, IMGMOUNT and CONFIG take the
// whole line again where the cut one's words run over 100 bytes.
void programwords(const char* args, words_struct* w) {
  static char line[dosboxlinemax + 2];
  size_t n = strlen(args);
  if (n > dosboxlinemax) n = dosboxlinemax;
  size_t at = 0;
  if (n > 0 && args[0] != ' ') line[at++] = ' ';
  memcpy(line + at, args, n);
  n += at;
  line[n] = '\0';
  constexpr size_t tailmax = 126;  // the PSP's command tail: 128 bytes less its count and CR
  constexpr int longargs = 100;    // Program::ChangeToLongCmd
  splitwords(line, n < tailmax ? n : tailmax, w);
  if (arglength(w) > longargs) splitwords(line, n, w);
}

// A drive word as MOUNT and IMGMOUNT take it: "c" or "c:"; -1 for none.
int driveword(const words_struct* w, int k) {
  if (k < 0) return -1;
  const char* p = w->p[k];
  size_t n = w->len[k];
  if (n == 0 || n > 2 || (n == 2 && p[1] != ':') || !isletter(p[0])) return -1;
  return upperbyte(p[0]) - 'A';
}

// --- MOUNT and IMGMOUNT -----------------------------------------------------------

bool isabsolute(const char* p, bool windows) {
  if (!windows) return p[0] == '/';
  return (isletter(p[0]) && p[1] == ':' && (p[2] == '\\' || p[2] == '/')) || (p[0] == '\\' && p[1] == '\\');
}

// UnmountHelper: "0" to "3" stand for A: to D:.
int unmountdrive(char c) { return (c >= '0' && c <= '3') ? c - '0' : upperbyte(c) - 'A'; }

void unmount(dosboxmap_struct* map, int d) {
  if (d < 0 || d >= dosboxdrives || d == zdrive) return;  // DOSBox's own is not unmounted
  dosboxdrive_struct& e = map->drive[d];
  if (e.kind == drivenone) return;
  if (e.kind == driverefused && map->cdunknown != 0) return;  // perhaps a CD-ROM drive MSCDEX keeps
  if (e.kind == drivereadonly) {
    // MSCDEX takes a drive out only at either end of its run.
    if (map->cdunknown != 0) {
      refuse(map, d, whycdrom, 0);
      return;
    }
    uint32_t below = map->cdroms & (bit(d) - 1), above = map->cdroms & ~(bit(d + 1) - 1);
    if (below != 0 && above != 0) return;
    map->cdroms &= ~bit(d);
  }
  // Mounted or not before, it is free now.
  e.kind = drivenone;
  e.why = whynone;
  e.line = e.since = 0;
  e.root[0] = '\0';
  if (map->current == 'A' + d) map->current = 'Z';
}

// MOUNT -u and IMGMOUNT -u; false where the line has none.
bool unmountline(dosboxmap_struct* map, words_struct* w, bool certain, int why, long since) {
  int u = findstring(w, "-u", false);
  if (u < 0) return false;
  int d = unmountdrive(w->p[u][0]);
  if (wordunknown(w, u)) {
    for (int k = 0; k < dosboxdrives; k++) refuse(map, k, certain ? whyvariable : why, certain ? 0 : since);
  } else if (!certain || anyunknown(w)) {
    refuse(map, d, certain ? whyvariable : why, certain ? 0 : since);
  } else {
    unmount(map, d);
  }
  return true;
}

// MOUNT's arguments, as MOUNT::Run takes them. certain: the line runs;
// else it may, and the drives it may change are refused, for why (past
// line since, where that is not 0).
void mount(dosboxmap_struct* map, const char* args, bool certain, int why, long since, const dosboxhost_struct* host) {
  words_struct* w = &words;
  programwords(args, w);
  if (w->count == 0) return;  // the list of drives
  if (certain && map->secure) return;
  if (unmountline(map, w, certain, why, since)) return;
  if (findstring(w, "-z", false) >= 0) {  // Z: moved elsewhere: rare enough to stop following
    if (certain) setunsure(map, whycommand);
    return;
  }
  if (findentry(w, "-cd", false) >= 0) return;  // the list of CD-ROM drives
  int t = findstring(w, "-t", true);
  bool cdrom = t >= 0 && wordis(w, t, "cdrom");  // the type as MOUNT compares it: exactly, in lower case
  if (t >= 0 && !cdrom && !wordis(w, t, "dir") && !wordis(w, t, "floppy") && !wordunknown(w, t)) return;
  findstring(w, "-freesize", true);
  findstring(w, "-size", true);
  int dk = nthword(w, 1), pk = nthword(w, 2);
  if (dk >= 0 && wordunknown(w, dk)) {
    // Any free drive may take it.
    for (int d = 0; d < dosboxdrives; d++)
      if (map->drive[d].kind == drivenone) refuse(map, d, certain ? whyvariable : why, certain ? 0 : since);
    cdromsunknown(map);
    return;
  }
  int d = driveword(w, dk);
  if (d < 0) return;  // the usage text
  if (!certain || anyunknown(w)) {
    refuse(map, d, certain ? whyvariable : why, certain ? 0 : since);
    if (cdrom || (t >= 0 && wordunknown(w, t))) cdromsunknown(map);
    return;
  }
  if (pk < 0 || w->len[pk] == 0) return;
  dosboxdrive_struct& e = map->drive[d];
  // DOSBox refuses to mount a drive twice: the first mount stays, whatever
  // the path (but for MSCDEX, below).
  bool mounted = e.kind == drivedir || e.kind == drivereadonly || (e.kind == drivenomap && e.why == whyz);
  if (mounted && !cdrom) return;
  static char path[hostpathmax];
  size_t n = w->len[pk];
  if (n >= sizeof path) return;  // no host path is this long: the stat fails, and MOUNT with it
  memcpy(path, w->p[pk], n);
  path[n] = '\0';
  if (host->windows) {
    // A trailing backslash goes, but for a root's; "D:" is the root of D:,
    // as DOSBox adds the backslash after the stat.
    if (n > 3 && path[n - 1] == '\\') path[--n] = '\0';
    if (n == 2 && isletter(path[0]) && path[1] == ':') path[n++] = '\\', path[n] = '\0';
  } else if (path[0] == '~' && (path[1] == '\0' || path[1] == '/') && host->home != nullptr && host->home[0] != '\0') {
    // Cross::ResolveHomedir: "~" is the home directory, once the path as
    // written is missing (a directory named "~" where DOSBox was started
    // is taken for never there).
    size_t h = strlen(host->home);
    if (h + n >= sizeof path) return;
    memmove(path + h, path + 1, n);
    memcpy(path, host->home, h);
  }
  if (!isabsolute(path, host->windows)) {
    // From DOSBox's own working directory: mounted or not, kez cannot tell.
    if (!mounted) refuse(map, d, whyrelative, 0);
    if (cdrom) cdromsunknown(map);
    return;
  }
  if (e.kind == driverefused) {  // whatever this does, the drive stays unknown
    if (cdrom) cdromsunknown(map);
    return;
  }
  if (host->probe(path) != pathdir) return;  // missing, or a file: MOUNT fails
  if (cdrom) {
    if (map->cdunknown != 0) {
      refuse(map, d, whycdrom, 0);
      return;
    }
    // MSCDEX: at most 7 drives, each next to the run of the others. It
    // takes the drive before MOUNT finds it mounted, and keeps it then.
    constexpr int mscdexmax = 8 - 1;  // MSCDEX_MAX_DRIVES, less one
    int count = 0;
    for (int k = 0; k < dosboxdrives; k++) count += (map->cdroms & bit(k)) != 0;
    if (count + 1 > mscdexmax) return;
    bool next = (d > 0 && (map->cdroms & bit(d - 1)) != 0) || (d + 1 < dosboxdrives && (map->cdroms & bit(d + 1)) != 0);
    if (count > 0 && !next) return;
    map->cdroms |= bit(d);
  }
  if (e.kind != drivenone) return;  // DOSBox refuses to mount a drive twice: the first mount stays
  e.kind = cdrom ? drivereadonly : drivedir;
  e.why = whynone;
  e.line = map->line;
  memcpy(e.root, path, strlen(path) + 1);
  map->awayfromroot &= ~bit(d);
}

// IMGMOUNT: an image kez cannot open, or nothing where it fails.
void imgmount(dosboxmap_struct* map, const char* args, bool certain, int why, long since) {
  words_struct* w = &words;
  programwords(args, w);
  if (certain && map->secure) return;
  if (unmountline(map, w, certain, why, since)) return;
  int t = findstring(w, "-t", true);
  int fs = findstring(w, "-fs", true);
  bool iso = t >= 0 && (wordis(w, t, "iso") || wordis(w, t, "cdrom"));
  if (t >= 0 && !iso && !wordis(w, t, "hdd") && !wordis(w, t, "floppy") && !wordunknown(w, t)) return;
  if (!iso && fs >= 0 && !wordis(w, fs, "fat") && !wordis(w, fs, "iso") && !wordunknown(w, fs)) return;  // "none": no letter
  findstring(w, "-size", true);
  int dk = nthword(w, 1);
  if (dk >= 0 && wordunknown(w, dk)) {
    for (int d = 0; d < dosboxdrives; d++)
      if (map->drive[d].kind == drivenone) refuse(map, d, certain ? whyvariable : why, certain ? 0 : since);
    cdromsunknown(map);
    return;
  }
  int d = driveword(w, dk);
  if (d < 0) return;
  if (iso || (t >= 0 && wordunknown(w, t))) cdromsunknown(map);
  if (!certain || anyunknown(w)) {
    refuse(map, d, certain ? whyvariable : why, certain ? 0 : since);
    return;
  }
  dosboxdrive_struct& e = map->drive[d];
  if (e.kind != drivenone) return;  // a mounted drive is refused
  e.kind = drivenomap;
  e.why = whyimage;
  e.line = map->line;
}

// CONFIG: -securemode, unless a -writeconf or -writelang ends it first.
void config(dosboxmap_struct* map, const char* args, bool certain) {
  words_struct* w = &words;
  programwords(args, w);
  for (const char* o : {"-writeconf", "-wc", "-writelang", "-wl"})
    if (findstring(w, o, false) >= 0) return;
  if (findentry(w, "-securemode", false) < 0 && !anyunknown(w)) return;
  if (certain && !anyunknown(w)) map->secure = true;
  else setunsure(map, whycommand);
}

// --- the shell -----------------------------------------------------------------

void parseline(dosboxmap_struct* map, char* s, bool certain, int why, const dosboxhost_struct* host);
void docommand(dosboxmap_struct* map, char* line, bool certain, int why, const dosboxhost_struct* host);

// What a command's name runs: nothing, DOSBox's own program of that name
// on Z:, a program of the board's, something kez cannot tell (a batch
// file), or a program of the board's named as one of DOSBox's (a copy of
// its MOUNT.COM would be its MOUNT).
enum { runsnothing, runsz, runsprogram, runsunknown, runslookalike };
// DOSBox's own programs on Z:.
const char* const zprograms[] = {"MOUNT", "IMGMOUNT", "CONFIG", "BOOT",  "COMMAND", "LOADFIX",
                                 "MEM",   "RESCAN",   "INTRO",  "KEYB",  "MIXER",   "IPXNET"};
bool iszprogram(const char* base) {
  for (const char* p : zprograms)
    if (strcmp(base, p) == 0) return true;
  return false;
}

// Which finds a name without a path in the current directory, then along
// PATH (Z:\ unless [autoexec] set it): as written, then with .COM, .EXE
// and .BAT. base gets the name in capitals without .COM, for runsz.
int findprogram(const dosboxmap_struct* map, const char* name, char* base, const dosboxhost_struct* host) {
  const char* p = name;
  bool onz = upperbyte(p[0]) == 'Z' && p[1] == ':';
  if (onz) p += p[2] == '\\' ? 3 : 2;
  size_t n = strlen(p);
  for (size_t i = 0; i <= n; i++) base[i] = upperbyte(p[i]);
  char* dot = strrchr(base, '.');
  const char* ext = dot != nullptr ? dot : "";
  bool com = strcmp(ext, ".COM") == 0, exe = strcmp(ext, ".EXE") == 0, bat = strcmp(ext, ".BAT") == 0;
  if (dot != nullptr && !com && !exe && !bat) return runsnothing;  // DOSBox runs only these
  if (strpbrk(base, "\\:") != nullptr) {
    // In some directory: Z: has none; elsewhere a batch file may be anything.
    if (onz) return runsnothing;
    return com || exe ? runsprogram : runsunknown;
  }
  if (dot != nullptr) *dot = '\0';
  bool onzhere = iszprogram(base) && !exe && !bat;
  if (onz || (map->current == 'Z' && (onzhere || !map->pathset))) return onzhere ? runsz : runsnothing;
  if (map->current == '\0' || (map->awayfromroot & bit(map->current - 'A')) != 0) return runsunknown;
  const dosboxdrive_struct& e = map->drive[map->current - 'A'];
  if (e.kind != drivedir && e.kind != drivereadonly) return runsunknown;
  // The current directory is the root of a drive kez maps: a file there of
  // the name comes first.
  static char file[dosboxlinemax + 8];
  auto has = [&](const char* x) {
    snprintf(file, sizeof file, "%s%s", base, x);
    return host->hasfile(e.root, file);
  };
  int program = iszprogram(base) ? runslookalike : runsprogram;
  if (dot != nullptr) {
    if (has(ext)) return bat ? runsunknown : program;
  } else {
    if (has(".COM")) return program;
  }
  if (map->pathset) return runsunknown;
  if (onzhere) return runsz;
  if (dot == nullptr && has(".EXE")) return program;
  if (dot == nullptr && has(".BAT")) return runsunknown;
  return runsnothing;
}

// ScanCMDBool(args, "?"): an internal command with "/?" shows its help only.
bool askshelp(const char* args) {
  for (const char* s = args; (s = strchr(s, '/')) != nullptr; s++)
    if (s[1] == '?' && (s[2] == ' ' || s[2] == '\t' || s[2] == '/' || s[2] == '\0')) return true;
  return false;
}

// StripWord: a word in double quotes, or to the next blank.
char* stripword(char** line) {
  char* scan = ltrim(*line);
  if (*scan == '"') {
    char* end = strchr(scan + 1, '"');
    if (end != nullptr) {
      *end = '\0';
      *line = ltrim(end + 1);
      return scan + 1;
    }
  }
  char* begin = scan;
  for (; *scan != '\0'; scan++) {
    if (isspacebyte(*scan)) {
      *scan++ = '\0';
      break;
    }
  }
  *line = scan;
  return begin;
}
void stripspaces(char** s, char also) {
  while (**s != '\0' && (isspacebyte(**s) || **s == also)) (*s)++;
}

// IF: a string compare kez can make runs its command or not; ERRORLEVEL
// and EXIST depend on what kez does not know, so their command may run.
void ifcommand(dosboxmap_struct* map, char* args, bool certain, const dosboxhost_struct* host) {
  stripspaces(&args, '=');
  bool hasnot = false;
  while (startsword(args, "NOT")) {
    if (!isspacebyte(args[3]) && args[3] != '=') break;
    args += 3;
    stripspaces(&args, '=');
    hasnot = !hasnot;
  }
  if (startsword(args, "ERRORLEVEL")) {
    args += 10;
    stripspaces(&args, '=');
    char* word = stripword(&args);
    if (!isdigitbyte(*word)) return;
    while (isdigitbyte(*++word)) {
    }
    if (*word != '\0' && !isspacebyte(*word)) return;
    docommand(map, args, false, whyif, host);
    return;
  }
  if (startsword(args, "EXIST ")) {
    args += 6;
    stripspaces(&args, '\0');
    char* word = stripword(&args);
    if (*word == '\0') return;
    docommand(map, args, false, whyif, host);
    return;
  }
  char* word1 = args;
  while (*args != '\0' && !isspacebyte(*args) && *args != '=') args++;
  char* end1 = args;
  while (*args != '\0' && *args != '=') args++;
  if (*args == '\0' || args[1] != '=') return;  // a syntax error
  args += 2;
  stripspaces(&args, '=');
  char* word2 = args;
  while (*args != '\0' && !isspacebyte(*args) && *args != '=') args++;
  if (*args == '\0') return;
  *end1 = '\0';
  *args++ = '\0';
  stripspaces(&args, '=');
  if (strchr(word1, unknownbyte) != nullptr || strchr(word2, unknownbyte) != nullptr)
    docommand(map, args, false, whyif, host);
  else if ((strcmp(word1, word2) == 0) == !hasnot)
    docommand(map, args, certain, whyif, host);
}

// SET name=value, its value's %VARIABLES% expanded a second time.
void setcommand(dosboxmap_struct* map, char* args, bool certain) {
  stripspaces(&args, '\0');
  char* p = strchr(args, '=');
  if (*args == '\0' || p == nullptr) return;  // the environment shown, or one variable
  *p++ = '\0';
  static char parsed[dosboxlinemax + 2];
  size_t n = 0;
  auto put = [&](const char* v, size_t k) {
    if (n + k > dosboxlinemax) k = dosboxlinemax - n;
    memcpy(parsed + n, v, k);
    n += k;
  };
  while (*p != '\0') {
    if (*p != '%') {
      put(p++, 1);
    } else if (p[1] == '%') {
      put("%", 1);
      p += 2;
    } else {
      char* second = strchr(++p, '%');
      if (second == nullptr) continue;
      *second++ = '\0';
      const char* v = getvar(map, p, strlen(p));
      if (v == nullptr) v = "\x01";
      put(v, strlen(v));
      p = second;
    }
  }
  parsed[n] = '\0';
  if (!certain) parsed[0] = unknownbyte, parsed[1] = '\0';  // set, or not
  size_t len = strlen(args);
  if (isword(args, len, "PATH")) map->pathset = !isword(parsed, strlen(parsed), "Z:\\");
  setvar(map, args, len, parsed);
}

// The internal commands of DOSBox 0.74-3's shell.
const char* const internals[] = {"DIR",   "CHDIR", "ATTRIB", "CALL", "CD",       "CHOICE", "CLS",  "COPY",
                                 "DEL",   "DELETE", "ERASE", "ECHO", "EXIT",     "GOTO",   "HELP", "IF",
                                 "LOADHIGH", "LH", "MKDIR",  "MD",   "PATH",     "PAUSE",  "RMDIR", "RD",
                                 "REM",   "RENAME", "REN",   "SET",  "SHIFT",    "SUBST",  "TYPE", "VER"};
bool isinternal(const char* name, size_t n) {
  for (const char* c : internals)
    if (isword(name, n, c)) return true;
  return false;
}

void internal(dosboxmap_struct* map, const char* name, size_t n, char* args, bool certain, int why,
              const dosboxhost_struct* host) {
  if (askshelp(args)) return;
  if (isword(name, n, "CALL") || isword(name, n, "LOADHIGH") || isword(name, n, "LH")) {
    parseline(map, args, certain, why, host);  // a program called just runs
  } else if (isword(name, n, "EXIT")) {
    if (certain) map->ended = true;
    else setunsure(map, why);
  } else if (isword(name, n, "GOTO")) {
    setunsure(map, certain ? whygoto : why);
  } else if (isword(name, n, "CHOICE")) {
    setunsure(map, certain ? whychoice : why);
  } else if (isword(name, n, "IF")) {
    ifcommand(map, args, certain, host);
  } else if (isword(name, n, "SET")) {
    setcommand(map, args, certain);
  } else if (isword(name, n, "PATH")) {
    char* a = args;
    stripspaces(&a, '=');
    if (*a != '\0') map->pathset = !(certain && isword(a, strlen(trim(a)), "Z:\\"));
  } else if (isword(name, n, "CD") || isword(name, n, "CHDIR")) {
    char* a = trim(args);
    if (*a == '\0') return;  // the current directory shown
    int d = isletter(a[0]) && a[1] == ':' ? upperbyte(a[0]) - 'A' : map->current == '\0' ? -1 : map->current - 'A';
    bool root = strcmp(a + (isletter(a[0]) && a[1] == ':' ? 2 : 0), "\\") == 0;
    if (d < 0) {
      map->awayfromroot = ~uint32_t(0);
    } else if (root && certain) {
      map->awayfromroot &= ~bit(d);
    } else {
      map->awayfromroot |= bit(d);
    }
  }
}

// DoCommand: the command's name ends at a blank, "/" or "="; at "." or "\"
// it is an internal command where the name so far is one.
void docommand(dosboxmap_struct* map, char* line, bool certain, int why, const dosboxhost_struct* host) {
  line = trim(line);
  static char name[dosboxlinemax + 2];
  size_t n = 0;
  while (*line != '\0') {
    if (*line == ' ' || *line == '/' || *line == '\t' || *line == '=') break;
    if ((*line == '.' || *line == '\\') && isinternal(name, n)) return internal(map, name, n, line, certain, why, host);
    name[n++] = *line++;
  }
  name[n] = '\0';
  if (n == 0) return;
  long since = certain ? 0 : map->unsure;
  if (strchr(name, unknownbyte) != nullptr) {
    mayrunanything(map, whyvariable);  // some command, perhaps a batch file
    return;
  }
  if (isinternal(name, n)) return internal(map, name, n, line, certain, why, host);
  if (isword(name, n, "FOR")) {
    // No FOR in 0.74-3's shell, but in its descendants' and in DOS's.
    setunsure(map, certain ? whyfor : why);
    return;
  }
  // A drive change: to a drive DOSBox has, else it stays.
  if (isletter(name[0]) && (strcmp(name + 1, ":") == 0 || strcmp(name + 1, ":\\") == 0)) {
    const dosboxdrive_struct& e = map->drive[upperbyte(name[0]) - 'A'];
    if (!certain || e.kind == driverefused || (e.kind == drivenomap && e.why == whyimage)) map->current = '\0';
    else if (e.kind != drivenone) map->current = upperbyte(name[0]);
    return;
  }
  static char base[dosboxlinemax + 2];
  int runs = findprogram(map, name, base, host);
  if (runs == runsunknown || runs == runslookalike) {
    // What runs depends on files kez does not follow: a MOUNT of the
    // board's own, a batch file.
    if (strcmp(base, "MOUNT") == 0) mount(map, line, false, whylookup, 0, host);
    if (strcmp(base, "IMGMOUNT") == 0) imgmount(map, line, false, whylookup, 0);
    if (runs == runsunknown || strcmp(base, "BOOT") == 0 || strcmp(base, "CONFIG") == 0 || strcmp(base, "COMMAND") == 0 ||
        strcmp(base, "LOADFIX") == 0)
      mayrunanything(map, whycall);
    return;
  }
  if (runs != runsz) return;  // nothing, or a program of the board's, which mounts nothing
  if (strcmp(base, "MOUNT") == 0) {
    mount(map, line, certain, why, since, host);
  } else if (strcmp(base, "IMGMOUNT") == 0) {
    imgmount(map, line, certain, why, since);
  } else if (strcmp(base, "CONFIG") == 0) {
    config(map, line, certain);
  } else if (strcmp(base, "BOOT") == 0) {
    if (!map->secure || !certain) setunsure(map, certain ? whyboot : why);
  } else if (strcmp(base, "COMMAND") == 0 || strcmp(base, "LOADFIX") == 0) {
    mayrunanything(map, whycommand);  // they run what their arguments say
  }
}

// GetRedirection: "<" and ">" take their file out of the line, outside
// double quotes; "|" ends the command.
void redirections(char* s) {
  char* lr = s;
  char* lw = s;
  bool quote = false;
  char ch;
  while ((ch = *lr++) != '\0') {
    if (quote && ch != '"') {
      *lw++ = ch;
      continue;
    }
    if (ch == '"') {
      quote = !quote;
    } else if (ch == '>' || ch == '<') {
      if (ch == '>' && *lr == '>') lr++;
      lr = ltrim(lr);
      char other = ch == '>' ? '<' : '>';
      while (*lr != '\0' && *lr != ' ' && *lr != other && *lr != '|') lr++;
      continue;
    } else if (ch == '|') {
      break;
    }
    *lw++ = ch;
  }
  *lw = '\0';
}

void parseline(dosboxmap_struct* map, char* s, bool certain, int why, const dosboxhost_struct* host) {
  if (s[0] == '@') s[0] = ' ';
  s = trim(s);
  redirections(s);
  docommand(map, s, certain, why, host);
}

// One line of the AUTOEXEC.BAT DOSBox makes of [autoexec], as its batch
// reader and then its shell take it.
void batchline(dosboxmap_struct* map, const char* text, size_t len, const dosboxhost_struct* host) {
  static char raw[dosboxlinemax + 1];
  size_t n = 0;
  for (size_t i = 0; i < len; i++) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c > 31 || c == 0x1b || c == '\t' || c == 8) && n < dosboxlinemax - 1) raw[n++] = char(c);
  }
  raw[n] = '\0';
  if (n == 0) return;
  if (raw[0] == ':') {  // a label, which a GOTO may come to, but for "::", which none names
    if (raw[1] != ':') setunsure(map, whylabel);
    return;
  }
  // %VARIABLE% as set before, %% as %, %0 as the batch file's name, %1 to
  // %9 as nothing; an unknown variable stands as unknownbyte.
  static char line[dosboxlinemax + 1];
  size_t w = 0;
  auto put = [&](const char* p, size_t k) {
    if (w + k < dosboxlinemax - 1) memcpy(line + w, p, k), w += k;
  };
  for (char* r = raw; *r != '\0';) {
    if (*r != '%') {
      put(r++, 1);
      continue;
    }
    r++;
    if (*r == '%') {
      put("%", 1);
      r++;
    } else if (*r == '0') {
      put("AUTOEXEC.BAT", 12);
      r++;
    } else if (*r > '0' && *r <= '9') {
      r++;
    } else {
      char* end = strchr(r, '%');
      if (end == nullptr) continue;  // a single % is dropped
      *end = '\0';
      const char* v = getvar(map, r, strlen(r));
      if (v == nullptr) v = "\x01";
      put(v, strlen(v));
      r = end + 1;
    }
  }
  line[w] = '\0';
  bool certain = map->unsure == 0;
  parseline(map, line, certain, certain ? whynone : map->unsurewhy, host);
}

// A line of the configuration; cut: longer than the reader holds, of which
// len bytes are here.
void configline(dosboxmap_struct* map, const char* line, size_t len, bool cut, const dosboxhost_struct* host) {
  map->line++;
  size_t i = 0;
  while (i < len && isconfblank(line[i])) i++;
  if (i == len && !cut) {
    // All blanks, which the trim leaves: one that starts with a space is
    // skipped, any other is an empty line of the section.
    if (len > 0 && line[0] != ' ' && map->inautoexec) map->autoexecbytes += len + 1;
    return;
  }
  while (!cut && len > i && isconfblank(line[len - 1])) len--;
  const char* p = line + i;
  size_t n = len - i;
  if (p[0] == '#' || p[0] == '%' || p[0] == '\0') return;  // DOSBox skips these in every section
  if (p[0] == '[') {
    const char* end = static_cast<const char*>(memchr(p, ']', n));
    if (end == nullptr) return;
    for (const char* s : sections)
      if (isword(p + 1, size_t(end - p - 1), s)) map->inautoexec = strcmp(s, "autoexec") == 0;
    return;
  }
  if (!map->inautoexec) return;
  if (cut) {
    map->autoexecbytes += dosboxautoexecmax + 1;  // past what DOSBox's AUTOEXEC.BAT holds
    return;
  }
  map->autoexecbytes += n + 1;
  if (map->ended) return;
  // sprintf("%s") copies the section into AUTOEXEC.BAT: it ends at a NUL.
  const char* nul = static_cast<const char*>(memchr(p, '\0', n));
  if (nul != nullptr) {
    n = size_t(nul - p);
    map->ended = true;
  }
  batchline(map, p, n, host);
}

}  // namespace

void dosboxbegin(dosboxmap_struct* map) {
  for (dosboxdrive_struct& d : map->drive) {
    d.kind = drivenone;
    d.why = whynone;
    d.line = 0;
    d.since = 0;
    d.root[0] = '\0';
  }
  map->drive[zdrive].kind = drivenomap;  // DOSBox's own drive, which holds MOUNT itself
  map->drive[zdrive].why = whyz;
  map->line = 0;
  map->inautoexec = false;
  map->autoexecbytes = 0;
  map->ended = false;
  map->unsure = 0;
  map->unsurewhy = whynone;
  map->secure = false;
  map->cdroms = 0;
  map->cdunknown = 0;
  map->current = 'Z';
  map->awayfromroot = 0;
  map->pathset = false;
  map->envlen = 0;
  map->len = 0;
  map->cut = false;
  map->blanks = false;
  map->started = false;
}

void dosboxline(dosboxmap_struct* map, const char* line, size_t len, const dosboxhost_struct* host) {
  if (len > dosboxlinemax) return configline(map, line, dosboxlinemax, true, host);
  configline(map, line, len, false, host);
}

void dosboxfeed(dosboxmap_struct* map, const char* bytes, size_t n, const dosboxhost_struct* host) {
  for (size_t k = 0; k < n; k++) {
    char c = bytes[k];
    if (c == '\n') {
      configline(map, map->text, map->len, map->cut, host);
      map->len = 0;
      map->cut = map->blanks = map->started = false;
    } else if (!map->started && isconfblank(c)) {
      // The line's leading blanks, which its trim drops, but from a line
      // of blanks alone.
      if (map->len < dosboxlinemax) map->text[map->len++] = c;
    } else {
      if (!map->started) map->started = true, map->len = 0;
      if (map->len < dosboxlinemax && !map->blanks) map->text[map->len++] = c;
      else if (isconfblank(c)) map->blanks = true;  // the trim may drop them yet
      else map->cut = true;
    }
  }
}

void dosboxend(dosboxmap_struct* map, const dosboxhost_struct* host) {
  if (map->len > 0 || map->cut) dosboxfeed(map, "\n", 1, host);
  if (map->autoexecbytes <= dosboxautoexecmax) return;
  // DOSBox may stop before it runs a line: no drive is followed.
  for (int d = 0; d < dosboxdrives; d++) {
    if (d == zdrive) continue;
    dosboxdrive_struct& e = map->drive[d];
    e.kind = driverefused;
    e.why = whylong;
    e.line = e.since = 0;
  }
}

bool dosboxread(hostfile f, dosboxmap_struct* map, const dosboxhost_struct* host) {
  constexpr size_t blockmax = 16 * 1024;  // bytes read at a time: a whole configuration, mostly
  static char block[blockmax];
  for (;;) {
    long got = hostread(f, block, sizeof block);
    if (got < 0) return false;
    if (got == 0) break;
    dosboxfeed(map, block, size_t(got), host);
  }
  dosboxend(map, host);
  return true;
}

size_t dosboxexplain(const dosboxmap_struct* map, int d, const char* conf, char* out, size_t outsize) {
  out[0] = '\0';
  const dosboxdrive_struct& e = map->drive[d];
  if (e.kind != drivenomap && e.kind != driverefused) return 0;
  char x = char('A' + d);
  const char* past = nullptr;
  const char* what = nullptr;
  if (e.since > 0) {
    switch (e.why) {
      case whyif: past = "an IF whose command may end [autoexec] or jump"; break;
      case whylabel: past = "a label, which a GOTO may come to"; break;
      case whygoto: past = "a GOTO"; break;
      case whycall: past = "a batch file, which kez does not follow"; break;
      case whyfor: past = "a FOR"; break;
      case whychoice: past = "a CHOICE"; break;
      case whyboot: past = "a BOOT"; break;
      case whyvariable: past = "a command named by a variable that [autoexec] has not set"; break;
      default: past = "a command whose program kez cannot tell"; break;
    }
  } else {
    switch (e.why) {
      case whyz: what = "is DOSBox's own drive"; break;
      case whyimage: what = "is mounted from a disk image (IMGMOUNT), which kez does not open"; break;
      case whyrelative: what = "is mounted from a relative path, which DOSBox takes from the directory it was started in"; break;
      case whyif: what = "is mounted under an IF, which kez does not evaluate"; break;
      case whyvariable: what = "is mounted with a variable that [autoexec] has not set before it"; break;
      case whylookup: what = "is mounted by a MOUNT that DOSBox looks for on its current drive first"; break;
      case whycdrom: what = "is a CD-ROM drive where kez cannot tell which drives MSCDEX holds"; break;
      case whylong: what = "is not followed: [autoexec] is longer than DOSBox's AUTOEXEC.BAT holds"; break;
      default: what = "is mounted in a way kez cannot follow"; break;
    }
  }
  const char* instead = "set KEZ_DRIVE_";
  int n;
  if (e.why == whyz)
    n = snprintf(out, outsize, "%s: %c: %s", conf, x, what);
  else if (past != nullptr && e.since == e.line)
    n = snprintf(out, outsize, "%s, line %ld: %c: may be mounted by %s; %s%c to the directory DOSBox mounts there", conf,
                 e.line, x, past, instead, x);
  else if (past != nullptr)
    n = snprintf(out, outsize,
                 "%s, line %ld: %c: is mounted past %s on line %ld, after which kez cannot tell which lines DOSBox runs; "
                 "%s%c to the directory DOSBox mounts there",
                 conf, e.line, x, past, e.since, instead, x);
  else if (e.line > 0)
    n = snprintf(out, outsize, "%s, line %ld: %c: %s; %s%c to the directory DOSBox mounts there", conf, e.line, x, what,
                 instead, x);
  else
    n = snprintf(out, outsize, "%s: %c: %s; %s%c to the directory DOSBox mounts there", conf, x, what, instead, x);
  if (n < 0) return 0;
  return size_t(n) < outsize ? size_t(n) : outsize - 1;
}
