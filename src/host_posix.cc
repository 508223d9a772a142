// The host layer on POSIX systems.
#include "host.h"

#include <algorithm>

#include <dirent.h>
#include <errno.h>
#include <setjmp.h>
#include <stdarg.h>
#include <signal.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "host_drives.h"

namespace {

constexpr size_t namemax = 256;                    // a directory entry's name and its NUL
constexpr size_t utf8max = 3 * (namemax - 1) + 1;  // each byte 3 at most in UTF-8, and the NUL

// The spellings of one name that kez looks for, in this order: as written,
// then the UTF-8 form of its code page 437 characters (as a FAT mount or a
// copy tool shows them), then the name DOS itself would open, in both forms
// again. Each spelling is matched exactly first, then ignoring ASCII case.
struct spellings_struct {
  char text[4][utf8max];
  size_t len[4];
  int count;
};

void addspelling(spellings_struct* s, const char* name, size_t len) {
  if (len == 0 || len >= utf8max) return;
  for (int k = 0; k < s->count; k++)
    if (s->len[k] == len && memcmp(s->text[k], name, len) == 0) return;
  memcpy(s->text[s->count], name, len);
  s->text[s->count][len] = '\0';
  s->len[s->count++] = len;
}

void spell(const char* name, size_t len, spellings_struct* s) {
  s->count = 0;
  char dos[dosnamemax];
  size_t doslen = hostdosname(name, len, dos);
  char utf8[utf8max];
  addspelling(s, name, len);
  addspelling(s, utf8, hostcp437utf8(name, len, utf8, sizeof utf8));
  addspelling(s, dos, doslen);
  addspelling(s, utf8, hostcp437utf8(dos, doslen, utf8, sizeof utf8));
}

// The spellings the board's files give the paths kez holds lowercased
// (hostspelled), the last few: a path of theirs is looked up as they spell
// it, which is how a board keeps most names on disk.
constexpr int spelledmax = 8;
constexpr size_t spelledlenmax = 128;  // a DOS path's 127 characters, and its NUL
char spelled[spelledmax][spelledlenmax];
int spellednext = 0;

// The board's spelling of dospath where one is kept: the same bytes but for
// ASCII case, so that its names stand where dospath's do. Else dospath.
const char* spellingof(const char* dospath) {
  for (const char* s : spelled)
    if (s[0] != '\0' && sameignoringcase(s, dospath)) return s;
  return dospath;
}

// The directories looked up during this run, each with the name it was
// found as: a board keeps its lists and its listings in a few directories,
// and each is looked for once, not once a file. Only directories are kept,
// found ones: a file may yet appear as written, and a path that does not
// open through a kept name is looked up afresh (findpath).
constexpr int lookedmax = 16;
constexpr size_t lookedkeymax = 512;  // the parent's host path, "/" and the name as written, and the NUL
struct looked_struct {
  char key[lookedkeymax];
  char found[namemax];
};
looked_struct looked[lookedmax];
int lookedcount = 0, lookednext = 0;
bool lookedused = false;  // a kept name went into the path being built

// The names of the directories read during this run, for a lookup or for
// the twin check, which take them from the same read: a name spelled
// neither as written nor in capitals is found among them, and a directory
// is read once a run, not once a name. The pool holds the names of the
// directories read last, NUL after NUL, and starts afresh when full; a
// directory whose names alone do not fit it is read again at each use.
constexpr size_t namepoolmax = 32 * 1024;
constexpr int nameddirsmax = 64;
struct nameddir_struct {
  uint64_t dir;  // its host path's digest, as the twin check's
  size_t from, to;  // its names in namepool
  // Its modification time when read, which a name made or removed since
  // changes; settled: that time was not within a tick of the file system's
  // clock of the read, where a change in the same tick could hide. A time
  // ahead of the clock (a tree copied with its stamps) is settled: a change
  // now stamps another.
  struct timespec changed;
  bool settled;
  unsigned lookup;  // the lookup that read it (lookups)
};
constexpr time_t settledafter = 2;  // seconds: FAT's clock ticks in 2
unsigned lookups = 0;  // findpath's calls so far: a directory is read afresh once a lookup at most
nameddir_struct nameddirs[nameddirsmax];
int nameddircount = 0;
char namepool[namepoolmax];
size_t namepoolused = 0;
bool namesused = false;  // a kept name went into the path being built

uint64_t pathdigest(const char* path) {
  uint64_t key = digeststart;
  for (const char* c = path; *c != '\0'; c++) key = digestpart(key, static_cast<unsigned char>(*c));
  return key;
}

// Gives each name of directory dir to each(name), from the names kept
// where they are (*kept true), else from a read of it, which keeps them
// where they fit and the digests of its twins by case (twinsof) too. False
// where it cannot be read. With fresh, names kept are let go where the
// directory has changed since they were read, and it is read as it is now;
// where it has not, each is given nothing: the names it was given stand.
template <class F>
bool eachname(const char* dir, F each, bool* kept = nullptr, bool fresh = false) {
  const uint64_t key = pathdigest(dir);
  for (int k = 0; k < nameddircount; k++) {
    if (nameddirs[k].dir != key) continue;
    if (fresh) {
      const nameddir_struct& e = nameddirs[k];
      if (e.lookup == lookups) return true;
      struct stat st;
      hostlookups.looks++;
      if (e.settled && stat(dir, &st) == 0 && st.st_mtim.tv_sec == e.changed.tv_sec &&
          st.st_mtim.tv_nsec == e.changed.tv_nsec)
        return true;
      if (e.to == namepoolused) namepoolused = e.from;  // its names' room, given back
      nameddirs[k--] = nameddirs[--nameddircount];
      continue;
    }
    if (kept != nullptr) *kept = true;
    size_t n = 0;
    for (size_t at = nameddirs[k].from; at < nameddirs[k].to; at += strlen(namepool + at) + 1) {
      each(namepool + at);
      if (n < twinreadmax) twinread[n++] = namedigest(namepool + at, strlen(namepool + at));
    }
    if (twinsof(key) < 0) keeptwins(key, twinread, n);
    return true;
  }
  const time_t readat = time(nullptr);  // before the read: a change during it is in its tick
  DIR* d = opendir(dir);
  hostlookups.dirreads++;
  if (d == nullptr) return false;
  struct stat st;
  const bool dated = fstat(dirfd(d), &st) == 0;
  if (nameddircount == nameddirsmax) nameddircount = 0, namepoolused = 0;
  const size_t from = namepoolused;
  size_t at = from, n = 0;
  bool whole = true;
  while (struct dirent* e = readdir(d)) {
    const size_t len = strlen(e->d_name);
    each(e->d_name);
    if (n < twinreadmax) twinread[n++] = namedigest(e->d_name, len);
    whole = whole && at + len + 1 <= namepoolmax;
    if (whole) memcpy(namepool + at, e->d_name, len + 1), at += len + 1;
  }
  closedir(d);
  if (whole && dated) {
    const bool settled = st.st_mtim.tv_sec + settledafter <= readat || st.st_mtim.tv_sec > readat + settledafter;
    nameddirs[nameddircount++] = {key, from, at, st.st_mtim, settled, lookups};
    namepoolused = at;
  } else if (from > 0) {
    nameddircount = 0, namepoolused = 0;  // the next read of it may fit a pool of its own
  }
  // Read afresh, its twins are as it is now.
  if (fresh || twinsof(key) < 0) keeptwins(key, twinread, n);
  return true;
}

// The path findpath tried whole and found missing, which a lookup of its
// last name as written need not try again.
char tried[hostpathmax];

// The last name appended, where it was found by lstat as a file or
// directory: its stat, which findpath takes instead of one more call.
struct stat laststat;
bool laststatok = false;

bool lookat(const char* path, struct stat* st, bool link) {
  hostlookups.looks++;
  return (link ? lstat(path, st) : stat(path, st)) == 0;
}

// How buildpath takes each name: as written, but for a directory found
// earlier in the run (looked), as found; or looked up.
enum spelling_enum { askept, lookedup };

// Appends "/" and name to the host path out (of length len). Looked up,
// the name is looked for in that directory as written, then in capitals,
// then as its spellings say among the directory's names; where several
// entries match one spelling only ignoring case, the first of them in byte
// order wins, so the same tree always gives the same file. A name found no
// way is appended as shown (the same name, in the case kez shows it), and
// opening it fails later. A directory (isdir: more of the path follows) is
// kept in looked once found.
bool appendname(char* out, size_t* len, size_t outsize, const char* name, const char* shown, size_t namelen,
                spelling_enum how, bool isdir) {
  size_t dirlen = *len;
  auto put = [&](const char* text, size_t n) {
    if (dirlen + 1 + n + 1 > outsize) return false;
    out[dirlen] = '/';
    memcpy(out + dirlen + 1, text, n);
    out[dirlen + 1 + n] = '\0';
    *len = dirlen + 1 + n;
    return true;
  };
  laststatok = false;
  if (!put(name, namelen)) return false;
  const bool keep = isdir && *len < lookedkeymax;
  static char key[lookedkeymax];
  if (keep) {
    memcpy(key, out, *len + 1);
    for (int k = 0; k < lookedcount; k++) {
      if (strcmp(looked[k].key, key) != 0) continue;
      lookedused = true;
      return put(looked[k].found, strlen(looked[k].found));
    }
  }
  if (how != lookedup) return true;
  // Where found, the name is kept as it went into out.
  auto found = [&]() {
    if (!keep) return true;
    looked_struct* l = &looked[lookednext];
    lookednext = (lookednext + 1) % lookedmax;
    if (lookedcount < lookedmax) lookedcount++;
    strcpy(l->key, key);
    strcpy(l->found, out + dirlen + 1);
    return true;
  };
  auto foundstat = [&]() {
    laststatok = !S_ISLNK(laststat.st_mode);
    return found();
  };

  if (strcmp(out, tried) != 0) {
    if (lookat(out, &laststat, true)) return foundstat();
    if (errno != ENOENT) return true;
  }
  // The name in capitals, as DOS writes its names: of all the ways to case
  // a name it comes first in byte order, so where it exists it is what the
  // search below would find, for one call instead of a search of the whole
  // directory (a board's directory can hold thousands of lists).
  bool other = false;  // a spelling of its own, not the name as written again
  for (size_t i = 0; i < namelen; i++) other = (out[dirlen + 1 + i] = asciiupper(name[i])) != name[i] || other;
  if (other && lookat(out, &laststat, true)) return foundstat();

  // One pass over the directory's names, for every spelling at once. The
  // directory to search is out cut before the "/"; "" is "/".
  static spellings_struct s;  // a few KiB: kept off the stack
  spell(name, namelen, &s);
  static char best[4][namemax];
  bool exact[4];
  auto match = [&](const char* entry) {
    for (int k = 0; k < s.count; k++) {
      if (!sameignoringcase(entry, s.text[k]) || strlen(entry) >= namemax) continue;
      if (strcmp(entry, s.text[k]) == 0) exact[k] = true;
      if (best[k][0] == '\0' || strcmp(entry, best[k]) < 0) strcpy(best[k], entry);
    }
  };
  // The names kept from earlier in the run may miss a file made since (a
  // log, an upload listing): a name they do not hold is looked for in the
  // directory as it is now.
  bool kept = false;
  for (int pass = 0; pass < (kept ? 2 : 1); pass++) {
    for (int k = 0; k < s.count; k++) best[k][0] = '\0', exact[k] = false;
    out[dirlen] = '\0';
    eachname(dirlen == 0 ? "/" : out, match, &kept, pass > 0);
    for (int k = 0; k < s.count; k++) {
      if (!exact[k] && best[k][0] == '\0') continue;
      namesused = true;
      return (exact[k] ? put(s.text[k], s.len[k]) : put(best[k], strlen(best[k]))) && found();
    }
  }
  return put(shown, namelen);
}

// The KEZ_DRIVE_x variables, read once a run, not once a path: at the
// first path, or where hostreaddrives reads the drive map.
const char* drivevars[26];
bool drivevarsread = false;

void readdrivevariables() {
  char var[] = "KEZ_DRIVE_?";
  for (int d = 0; d < 26; d++) {
    var[sizeof var - 2] = char('A' + d);
    const char* root = getenv(var);
    drivevars[d] = root != nullptr && root[0] != '\0' ? root : nullptr;
  }
  drivevarsread = true;
}

const char* drivevariable(char letter) {
  if (!drivevarsread) readdrivevariables();
  return drivevars[asciiupper(letter) - 'A'];
}

// The host directory that stands for a drive's root: its KEZ_DRIVE_x
// variable, else its mount in the DOSBox configuration; nullptr for none.
// readonly, where given, tells whether the board may write there.
const char* driveroot(char letter, bool* readonly) {
  if (readonly != nullptr) *readonly = false;
  if (const char* root = drivevariable(letter)) return root;
  if (!drivemapset) return nullptr;
  const dosboxdrive_struct& d = drivemap.drive[asciiupper(letter) - 'A'];
  if (d.kind != drivedir && d.kind != drivereadonly) return nullptr;
  if (readonly != nullptr) *readonly = d.kind == drivereadonly;
  return d.root;
}

int probe(const char* hostpath) {
  struct stat st;
  if (stat(hostpath, &st) != 0) return pathmissing;
  return S_ISDIR(st.st_mode) ? pathdir : pathother;
}

// Whether a directory holds a file of this name in any case, as DOSBox's
// own lookup on a mounted drive finds it.
bool hasfile(const char* dir, const char* name) {
  DIR* d = opendir(dir);
  if (d == nullptr) return false;
  bool found = false;
  while (struct dirent* e = readdir(d)) {
    if (sameignoringcase(e->d_name, name)) {
      found = true;
      break;
    }
  }
  closedir(d);
  return found;
}

// Where each name the DOS path gave begins in the host path buildpath built
// last, and where it ends: the names to look at for twins by case.
constexpr int pathnamesmax = 64;
size_t pathnamefrom[pathnamesmax], pathnameto[pathnamesmax];
int pathnames = 0;

// The host path of a DOS path, each name taken as how says: as written (a
// directory as found earlier in the run), or looked up as appendname says.
// The names are as's; shown is the same path in the case kez shows it,
// whose names go in where one is found no way.
bool buildpath(const char* as, const char* shown, char* out, size_t outsize, spelling_enum how) {
  laststatok = false;
  pathnames = 0;
  if (as[0] == '\0' || outsize < 2) return false;
  size_t len = 0;
  const char* p = as;
  bool drive = startsdrive(p);
  if (drive) {
    const char* root = driveroot(p[0], nullptr);
    if (root == nullptr) return false;
    len = strlen(root);
    while (len > 0 && root[len - 1] == '/') len--;  // "/srv/c/" and "/" both end up without it
    if (len + 1 > outsize) return false;
    memcpy(out, root, len);
    p += 2;
  } else if (!isseparator(p[0])) {
    out[len++] = '.';
  }
  out[len] = '\0';
  size_t rootlen = len;

  while (*p) {
    while (isseparator(*p)) p++;
    const char* name = p;
    while (*p && !isseparator(*p)) p++;
    size_t namelen = size_t(p - name);
    if (namelen == 0 || (namelen == 1 && name[0] == '.')) continue;
    if (drive && namelen == 2 && name[0] == '.' && name[1] == '.') {
      // As on DOS, ".." climbs within the drive and stops at its root.
      while (len > rootlen && out[len - 1] != '/') len--;
      if (len > rootlen) len--;
      out[len] = '\0';
      laststatok = false;
      while (pathnames > 0 && pathnamefrom[pathnames - 1] > len) pathnames--;
      continue;
    }
    const bool isdir = *p != '\0';
    const size_t from = len + 1;
    if (!appendname(out, &len, outsize, name, shown + (name - as), namelen, how, isdir)) return false;
    if (pathnames < pathnamesmax) pathnamefrom[pathnames] = from, pathnameto[pathnames++] = len;
  }
  if (len == 0) {  // the root directory itself
    out[len++] = '/';
    out[len] = '\0';
  }
  return true;
}

// hostpath, and the stat of what it names (false when nothing is there),
// for the path as the board's files spell it where they gave it (else as
// written). That path is tried whole first, its directories as found
// earlier in the run: where it names a file, every other name along it
// matched exactly, which is what the lookup would find, for one system
// call instead of one a name. Then name by name.
bool findpath(const char* dospath, char* out, size_t outsize, struct stat* st, bool* found) {
  *found = false;
  lookups++;
  const char* as = spellingof(dospath);
  tried[0] = '\0';
  lookedused = namesused = false;
  if (!buildpath(as, dospath, out, outsize, askept)) return false;
  if (lookat(out, st, false)) {
    *found = true;
    return true;
  }
  if (errno != ENOENT && errno != ENOTDIR) return true;
  if (errno == ENOENT) strcpy(tried, out);
  if (!buildpath(as, dospath, out, outsize, lookedup)) return false;
  *found = laststatok ? (*st = laststat, true) : lookat(out, st, false);
  if (*found || (!lookedused && !namesused)) return true;
  // A directory kept from earlier in the run may since have gone or been
  // renamed, and a name kept too: the path is looked up afresh, with
  // nothing kept.
  lookedcount = lookednext = 0;
  if (namesused) nameddircount = 0, namepoolused = 0;
  tried[0] = '\0';
  if (!buildpath(as, dospath, out, outsize, lookedup)) return false;
  *found = laststatok ? (*st = laststat, true) : lookat(out, st, false);
  return true;
}

// The entries of directory dir (a host path) whose names are name's
// ignoring ASCII case, as paths in dir, joined by " and " into list in
// byte order: their count.
int casematches(const char* dir, const char* name, size_t namelen, char* list, size_t listsize) {
  DIR* d = opendir(dir);
  if (d == nullptr) return 0;
  constexpr int shownmax = 8;
  static char found[shownmax][namemax];
  int count = 0;
  while (struct dirent* e = readdir(d)) {
    if (strlen(e->d_name) != namelen || namedigest(e->d_name, namelen) != namedigest(name, namelen)) continue;
    bool same = true;
    for (size_t k = 0; k < namelen && same; k++) same = asciiupper(e->d_name[k]) == asciiupper(name[k]);
    if (same && count < shownmax && namelen < namemax) strcpy(found[count], e->d_name);
    count += same ? 1 : 0;
  }
  closedir(d);
  const char* order[shownmax];
  const int shown = count < shownmax ? count : shownmax;
  for (int k = 0; k < shown; k++) order[k] = found[k];
  for (int k = 1; k < shown; k++)  // a few names: in place, in byte order
    for (int j = k; j > 0 && strcmp(order[j - 1], order[j]) > 0; j--) std::swap(order[j - 1], order[j]);
  size_t n = 0;
  list[0] = '\0';
  for (int k = 0; k < shown; k++) {
    const int put = snprintf(list + n, listsize - n, "%s%s/%s", k > 0 ? " and " : "", dir, order[k]);
    if (put > 0 && n + size_t(put) < listsize) n += size_t(put);
  }
  return count;
}

// Whether a name along path, which buildpath built last, means more than
// one file or directory here: names that differ only in case, which DOS,
// and DOSBox on a drive of this host's, would take for one of them. Each
// directory on the way is read once a run; list gets the names of the
// first such, joined by " and ".
bool twinned(char* path, char* list, size_t listsize) {
  uint64_t digest = digeststart;  // of the path up to at, each directory's on the way
  size_t at = 0;
  for (int i = 0; i < pathnames; i++) {
    const size_t from = pathnamefrom[i], to = pathnameto[i];
    for (; at + 1 < from; at++) digest = digestpart(digest, static_cast<unsigned char>(path[at]));
    const char cut = path[from - 1];
    path[from - 1] = '\0';
    const char* dir = from == 1 ? "/" : path;
    const uint64_t key = from == 1 ? pathdigest(dir) : digest;
    int k = twinsof(key);
    if (k < 0 && (!eachname(dir, [](const char*) {}) || (k = twinsof(key)) < 0)) k = keeptwins(key, twinread, 0);
    const bool two = hastwin(k, namedigest(path + from, to - from)) &&
                     casematches(dir, path + from, to - from, list, listsize) > 1;
    path[from - 1] = cut;
    if (two) return true;
  }
  return false;
}

// A DOS path whose name means more than one file here: refused, with the
// names. True where it is.
bool refusedtwins(const char* dospath, char* path) {
  static char list[hostexplainmax / 2];
  if (!twinned(path, list, sizeof list)) return false;
  explaintwins(dospath, list);
  return true;
}

bool nobodymaywrite(const struct stat& st) { return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

// A DOS path that names no file here: its drive has no mapping, or its
// host path would be too long.
void explainnopath(const char* dospath) {
  if (!startsdrive(dospath) || driveroot(dospath[0], nullptr) != nullptr) {
    explain(dospath, " makes a host path longer than ", int64_t(hostpathmax - 1), " bytes here.");
  } else if (!drivemapset) {
    const char d = asciiupper(dospath[0]);
    explain(dospath, " is on drive ", letter(d), ":, which is not mapped to a directory here.");
    explain("set KEZ_DRIVE_", letter(d), " to the directory that holds drive ", letter(d),
            ":, or KEZ_DOSBOX_CONF to the board's DOSBox configuration.");
  } else {
    explainunmounted(dospath);
  }
}

// An open refused: the DOS path, the host path, the reason; err is errno,
// 0 where the reason is the file's kind or mode.
void explainopen(const char* dospath, const char* path, const struct stat* st, int err, bool update) {
  if (err != 0) explain(dospath, " is ", path, " here: ", strerror(err), ".");
  if (err == ENOENT || err == ENOTDIR) {
    explainwhere(dospath);
  } else if (err == EACCES) {
    explain("let the user kez runs as (uid ", int64_t(geteuid()), ") ", update ? "read and write" : "read",
            " it, and search each directory above it.");
  } else if (err == EROFS) {
    explain("mount that file system for writing to have the listing repaired; /n looks at it as it is.");
  } else if (err != 0) {
  } else if (S_ISDIR(st->st_mode)) {
    explain(dospath, " is ", path, " here: a directory, not a file.");
    explain("name the file itself, not its directory.");
  } else if (!S_ISREG(st->st_mode)) {
    explain(dospath, " is ", path, " here: ",
            S_ISFIFO(st->st_mode) ? "a FIFO" : S_ISCHR(st->st_mode) || S_ISBLK(st->st_mode) ? "a device" : "no file",
            ", not a regular file.");
    explain("kez reads and repairs regular files only; name the file the board uses.");
  } else if (nobodymaywrite(*st)) {
    const unsigned mode = unsigned(st->st_mode & 07777);
    const char octal[] = {char('0' + (mode >> 9 & 7)), char('0' + (mode >> 6 & 7)), char('0' + (mode >> 3 & 7)),
                          char('0' + (mode & 7)), '\0'};
    explain(dospath, " is ", path, " here: read-only (mode ", octal, "): nobody may write it, so it is not repaired.");
    explain("make it writable (chmod u+w) to have it repaired; /n looks at it as it is.");
  } else {
    explain(dospath, " is ", path, " here: on drive ", letter(asciiupper(dospath[0])), ":, which ", drivemapconf,
            " mounts read-only (-t cdrom or -ro).");
    explain("mount the drive as a plain directory to have it repaired; /n looks at it as it is.");
  }
}

// A read, a write or a close of an open file failed: what, and why.
void explainio(int fd, const char* what, const char* reason) {
  const char* dospath = hostnameof(fd);
  static char path[hostpathmax];
  if (dospath == nullptr || !hostpath(dospath, path, sizeof path)) strcpy(path, "?");
  explain(what, " ", dospath != nullptr ? dospath : "a file", " (", path, " here) failed: ", reason, ".");
}

// The file openregular opened last, and its identity and size from the
// fstat that checked it, so that hostfileid and hostopensize need no call
// of their own (-1: no size from the open).
struct opened_struct {
  int fd;
  uint64_t dev, ino;
  int64_t size;
};
opened_struct opened = {-1, 0, 0, -1};

// Opens a DOS path as a regular file. The stat before the open keeps devices
// from being opened at all, O_NONBLOCK keeps a FIFO swapped in meanwhile
// from holding the open, and the fstat after it catches such a swap. On a
// regular file O_NONBLOCK changes nothing, so it stays set.
hostfile openregular(const char* dospath, int mode) {
  if (hostbeforeopen != nullptr) hostbeforeopen(dospath);
  static char path[hostpathmax];
  struct stat st;
  bool found;
  bool update = mode == O_RDWR;
  if (!findpath(dospath, path, sizeof path, &st, &found)) {
    if (dospath[0] != '\0') explainnopath(dospath);
    return hostnofile;
  }
  if (!found) {
    explainopen(dospath, path, &st, errno != 0 ? errno : ENOENT, update);
    return hostnofile;
  }
  if (refusedtwins(dospath, path)) return hostnofile;
  if (!S_ISREG(st.st_mode) || (update && (nobodymaywrite(st) || (startsdrive(dospath) && readonlymount(dospath[0]))))) {
    explainopen(dospath, path, &st, 0, update);
    return hostnofile;
  }
  int fd = open(path, mode | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    explainopen(dospath, path, &st, errno, update);
    return hostnofile;
  }
  // A caller that left standard input, output or error closed would have a
  // listing take its place, and the transcript written into the listing.
  if (fd <= 2) {
    int high = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    int err = errno;
    close(fd);
    if (high < 0) {
      explainopen(dospath, path, &st, err, update);
      return hostnofile;
    }
    fd = high;
  }
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (update && nobodymaywrite(st))) {
    explain(dospath, " is ", path, " here: it changed while kez opened it, and is no longer a regular file it may ",
            update ? "write" : "read", ".");
    close(fd);
    return hostnofile;
  }
  opened = {fd, uint64_t(st.st_dev), uint64_t(st.st_ino), int64_t(st.st_size)};
  hostremembername(fd, dospath);
  return fd;
}

// A store into a mapped window past the file's end, cut short meanwhile by
// another program, raises SIGBUS; the handler returns to hostputbars.
sigjmp_buf busjump;
volatile sig_atomic_t storing = 0;

void onbus(int sig) {
  if (storing) {
    storing = 0;
    siglongjmp(busjump, 1);
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

bool onbusset = false;

void catchbus() {
  if (onbusset) return;
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = onbus;
  sa.sa_flags = SA_NODEFER;  // siglongjmp leaves the handler without restoring the mask
  sigemptyset(&sa.sa_mask);
  onbusset = sigaction(SIGBUS, &sa, nullptr) == 0;
}

// A one-byte write a bar, each where its line, read back just before, still
// asks for it. A read back that comes up short of the bar finds the file cut
// short meanwhile, which a write past its end would grow again.
bool writebars(int fd, int64_t off, const uint32_t* bars, size_t n, size_t* stored) {
  for (size_t k = 0; k < n; k++) {
    const int64_t at = off + bars[k];
    const int wants = hostwantsbar(fd, nullptr, 0, at, 0);
    if (wants == hostcutshort) explainio(fd, "writing a bar into", "another program cut it short meanwhile");
    if (wants < 0) return false;
    if (wants == 0) continue;
    ssize_t put;
    do put = pwrite(fd, "|", 1, off_t(at));
    while (put < 0 && errno == EINTR);
    if (put != 1) {
      explainio(fd, "writing a bar into", put < 0 ? strerror(errno) : "nothing was written");
      return false;
    }
    ++*stored;
  }
  return true;
}

// Whether every page of the block at off gets a bar. A store into a
// mapping marks the whole of its folio dirty, and the kernel keeps a file
// read in order in folios of many pages: a bar stored so would have the
// pages around it written back with it, and a hole among them filled.
// Where some page gets none, the bars are written one at a time instead,
// and a write() marks only its own block dirty.
bool everypagebarred(int64_t off, long len, const uint32_t* bars, size_t n, int64_t page) {
  const int64_t first = off / page, last = (off + len - 1) / page;
  int64_t pages = 0, at = -1;
  for (size_t k = 0; k < n; k++) {
    int64_t pg = (off + bars[k]) / page;
    if (pg != at) pages++, at = pg;
  }
  return pages == last - first + 1;
}


}  // namespace

void hostspelled(const char* spelledpath) {
  // A spelling in lower case is the path kez holds: nothing to keep.
  bool capitals = false;
  for (const char* c = spelledpath; *c != '\0' && !capitals; c++) capitals = *c >= 'A' && *c <= 'Z';
  if (!capitals || strlen(spelledpath) >= spelledlenmax || spellingof(spelledpath) != spelledpath) return;
  strcpy(spelled[spellednext], spelledpath);
  spellednext = (spellednext + 1) % spelledmax;
}

bool hostpath(const char* dospath, char* out, size_t outsize) {
  struct stat st;
  bool found;
  return findpath(dospath, out, outsize, &st, &found);
}

const char* hostwhere(const char* dospath) {
  static char where[hostpathmax + 8];
  static char path[hostpathmax];
  where[0] = '\0';
  if (hostpath(dospath, path, sizeof path)) stpcpy(stpcpy(stpcpy(where, " ("), path), " here)");
  return where;
}

// The drive whose root holds the current directory, the deepest of them,
// gives it its DOS form; the roots are compared as the system resolves
// them, as getcwd gives the directory.
bool hostcwd(char* out, size_t outsize) {
  static char cwd[hostpathmax];
  static char root[hostpathmax];
  if (getcwd(cwd, sizeof cwd) == nullptr) return false;
  size_t best = 0;
  char drive = '\0';
  for (char d = 'A'; d <= 'Z'; d++) {
    const char* r = driveroot(d, nullptr);
    if (r == nullptr || realpath(r, root) == nullptr) continue;
    size_t n = strlen(root);
    while (n > 0 && root[n - 1] == '/') n--;
    if (n < best || strncmp(cwd, root, n) != 0 || (cwd[n] != '/' && cwd[n] != '\0') || (drive != '\0' && n == best)) continue;
    best = n, drive = d;
  }
  if (drive == '\0') return snprintf(out, outsize, "%s", cwd) < int(outsize);
  const int n = snprintf(out, outsize, "%c:%s", drive, cwd[best] == '\0' ? "/" : cwd + best);
  for (char* c = out; *c != '\0'; c++)
    if (*c == '/') *c = '\\';
  return n < int(outsize);
}

// The drive's variable, as the explanations show it: its bytes, as given.
const char* drivevariableshown(char letter) { return drivevariable(letter); }
const char* const nativehint =
    "check the name; a path without a drive letter is a path on this system, from the current directory.";

bool hostreaddrives(char* cause, size_t causesize) {
  readdrivevariables();
  const char* conf = getenv("KEZ_DOSBOX_CONF");
  if (conf == nullptr || conf[0] == '\0') return true;
  snprintf(cause, causesize, "%s", conf);
  snprintf(drivemapconf, sizeof drivemapconf, "%s", conf);
  // Only a regular file is read, and, as for a listing, a device is not
  // even opened; O_NONBLOCK keeps a FIFO swapped in meanwhile from holding
  // the run, and the fstat below refuses it.
  struct stat st;
  if (stat(conf, &st) != 0) return confrefused(strerror(errno));
  if (!S_ISREG(st.st_mode)) return confrefused(S_ISDIR(st.st_mode) ? "a directory, not a file" : "not a regular file");
  int fd = open(conf, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return confrefused(strerror(errno));
  const dosboxhost_struct host = {getenv("HOME"), false, probe, hasfile};
  dosboxbegin(&drivemap);
  bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  bool ok = regular && dosboxread(fd, &drivemap, &host);
  int err = errno;
  close(fd);
  if (!ok) return confrefused(regular ? strerror(err) : "not a regular file");
  drivemapset = true;
  return true;
}

hostfile hostopenread(const char* dospath) { return openregular(dospath, O_RDONLY); }

hostfile hostopenupdate(const char* dospath) { return openregular(dospath, O_RDWR); }

// What the open for writing checks, without the open: the mode, the
// drive's mount, and the system's own say, for the user kez runs as.
bool hostcanupdate(const char* dospath) {
  static char path[hostpathmax];
  struct stat st;
  bool found;
  if (!findpath(dospath, path, sizeof path, &st, &found) || !found || !S_ISREG(st.st_mode)) return true;
  if (nobodymaywrite(st) || (startsdrive(dospath) && readonlymount(dospath[0]))) {
    explainopen(dospath, path, &st, 0, true);
    return false;
  }
  if (faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0 || (errno != EACCES && errno != EROFS)) return true;
  explainopen(dospath, path, &st, errno, true);
  return false;
}

bool hostexists(const char* dospath) {
  char path[hostpathmax];
  struct stat st;
  bool found;
  if (!findpath(dospath, path, sizeof path, &st, &found)) return false;
  // A name that is a link to nothing still names something: it is no
  // absent file, to be passed over for another.
  return found || lstat(path, &st) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

bool hostnotyet(const char* dospath) {
  char path[hostpathmax];
  struct stat st;
  bool found;
  if (!findpath(dospath, path, sizeof path, &st, &found) || found || lstat(path, &st) == 0 || errno != ENOENT)
    return false;
  char* slash = strrchr(path, '/');
  if (slash == nullptr) return false;
  if (slash == path) slash++;  // the root directory
  *slash = '\0';
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}
// The test seam's failures read as a device's.
const char* const faultreason = "Input/output error";

long hostread(hostfile f, void* buf, long n) {
  if (hostfaulted(&hostfaults.reads)) {
    explainio(f, "reading", faultreason);
    return -1;
  }
  for (;;) {
    ssize_t got = read(f, buf, size_t(n));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) explainio(f, "reading", strerror(errno));
    return long(got);
  }
}

long hostpread(hostfile f, void* buf, long n, int64_t off) {
  if (hostfaulted(&hostfaults.reads)) {
    explainio(f, "reading", faultreason);
    return -1;
  }
  for (;;) {
    ssize_t got = pread(f, buf, size_t(n), off_t(off));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) explainio(f, "reading", strerror(errno));
    return long(got);
  }
}

int64_t hostfilesize(hostfile f) {
  struct stat st;
  if (fstat(f, &st) == 0) return int64_t(st.st_size);
  explainio(f, "reading", strerror(errno));
  return -1;
}

int64_t hostopensize(hostfile f) { return f == opened.fd ? opened.size : -1; }

bool hostseek(hostfile f, int64_t off) { return off >= 0 && lseek(f, off_t(off), SEEK_SET) == off_t(off); }

// A block whose every page gets a bar has them stored into a shared mapping
// of it, which changes just those bytes of the pages every other reader and
// writer of the file shares (a write() of a span would put back bytes read
// before); any other block has them written one at a time.
bool hostputbars(hostfile f, int64_t off, long len, const uint32_t* bars, const uint16_t* back, size_t n,
                 size_t* stored, unsigned char* block, long) {
  *stored = 0;
  if (hostfaulted(&hostfaults.writes)) {
    explainio(f, "writing a bar into", faultreason);
    return false;
  }
  const int64_t page = sysconf(_SC_PAGESIZE);
  if (!everypagebarred(off, len, bars, n, page)) return writebars(f, off, bars, n, stored);
  catchbus();
  // The window reaches back before the block: a bar's line may begin in the
  // block before, and the check at the store must see its start and the
  // end of the line before it.
  const int64_t from = off > readbackmax ? off - readbackmax : 0;
  const int64_t start = from - from % page;
  const size_t maplen = size_t(off + len - start);
  void* m = mmap(nullptr, maplen, PROT_READ | PROT_WRITE, MAP_SHARED, f, off_t(start));
  if (m == MAP_FAILED) {
    if (errno == ENODEV) return writebars(f, off, bars, n, stored);
    explainio(f, "writing a bar into", strerror(errno));
    return false;
  }
  unsigned char* const p = static_cast<unsigned char*>(m) + (off - start);
#ifdef __linux__
  // One call faults in the block's pages for writing (Linux 5.14 and later)
  // instead of a fault a page; older kernels refuse it and the stores fault
  // as usual. A few pages fault faster than the call costs.
  constexpr int populatewrite = 23;  // MADV_POPULATE_WRITE, missing from older headers
  const int64_t first = off - off % page;
  if (len > 8 * page) madvise(static_cast<unsigned char*>(m) + (first - start), size_t(off + len - first), populatewrite);
#endif
  if (sigsetjmp(busjump, 0) != 0) {
    // Some bars may be in the file: it is marked modified all the same.
    *stored = n;
    munmap(m, maplen);
    explainio(f, "writing a bar into", "another program cut it short meanwhile");
    return false;
  }
  storing = 1;
  int failed;
  *stored = hoststorebars(f, p, off, off - start, len, bars, back, n, block, &failed);
  storing = 0;
  const bool unmapped = munmap(m, maplen) == 0;
  if (!unmapped) explainio(f, "writing a bar into", strerror(errno));
  if (failed == hostcutshort) explainio(f, "writing a bar into", "another program cut it short meanwhile");
  return unmapped && failed == 0;
}

// Both times at once need only the right to write the file, not its
// ownership.
void hosttouch(hostfile f) { futimens(f, nullptr); }

bool hostfileid(hostfile f, const char*, hostid_struct* id) {
  if (f != opened.fd) {
    struct stat st;
    if (fstat(f, &st) != 0) return false;
    opened = {f, uint64_t(st.st_dev), uint64_t(st.st_ino), -1};
  }
  *id = {opened.dev, opened.ino};
  return true;
}

bool hostpathid(const char* dospath, hostid_struct* id) {
  char path[hostpathmax];
  struct stat st;
  bool found;
  if (!findpath(dospath, path, sizeof path, &st, &found) || !found) return false;
  *id = {uint64_t(st.st_dev), uint64_t(st.st_ino)};
  return true;
}

// lseek moves the descriptor's position, which no read of a listing uses:
// they are all preads.
int64_t hostnexthole(hostfile f, int64_t off) {
#ifdef SEEK_HOLE
  off_t at = lseek(f, off_t(off), SEEK_HOLE);
  if (at >= 0) return int64_t(at);
#endif
  (void)f, (void)off;
  return INT64_MAX;
}

int64_t hostnextdata(hostfile f, int64_t off) {
#ifdef SEEK_DATA
  off_t at = lseek(f, off_t(off), SEEK_DATA);
  if (at >= 0) return int64_t(at);
  if (errno == ENXIO) return -1;  // nothing but a hole to the end
#endif
  (void)f;
  return off;
}

bool hostclose(hostfile f) {
  if (f == opened.fd) opened.fd = -1;
  bool ok = close(f) == 0 || errno == EINTR;
  if (!ok) explainio(f, "closing", strerror(errno));
  hostforgetname(f);
  return ok;
}

// The log: a regular file, or none there yet, made with the user's umask
// and its name in capitals, as DOS makes it; never a device or a FIFO,
// which kez does not even open. O_APPEND puts each line at the end, where
// another run's lines may have gone meanwhile. Why one cannot be, with its
// host path.
hostfile hostopenlog(const char* dospath, const char** reason) {
  static char path[hostpathmax];
  static char why[hostpathmax + 64];
  *reason = why;
  struct stat st;
  bool found;
  if (!findpath(dospath, path, sizeof path, &st, &found)) {
    snprintf(why, sizeof why, "it names no file here");
    return hostnofile;
  }
  const char* wrong = nullptr;
  int fd = -1;
  static char twins[hostpathmax];
  if (found && !S_ISREG(st.st_mode)) {
    wrong = S_ISDIR(st.st_mode) ? "a directory" : "no regular file";
  } else if (found && twinned(path, twins, sizeof twins)) {
    snprintf(why, sizeof why, "it is more than one file here, names that differ only in case: %s", twins);
    return hostnofile;
  } else {
    if (!found)
      for (char* c = strrchr(path, '/') != nullptr ? strrchr(path, '/') + 1 : path; *c != '\0'; c++) *c = asciiupper(*c);
    fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) wrong = strerror(errno);
  }
  if (fd >= 0 && fd <= 2) {  // standard error closed: the log must not take its place
    int high = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    wrong = high < 0 ? strerror(errno) : nullptr;
    close(fd);
    fd = high;
  }
  if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    wrong = "it changed while kez opened it, and is no longer a regular file";
    close(fd);
    fd = -1;
  }
  if (fd < 0) snprintf(why, sizeof why, "%s: %s", path, wrong);
  return fd;
}

bool hostwritelog(hostfile f, const char* bytes, size_t n) {
  while (n > 0) {
    ssize_t put = write(f, bytes, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes += put;
    n -= size_t(put);
  }
  return true;
}

void hostexplain(const char* text) {
  fflush(stdout);  // what the transcript holds so far comes first where both go to one place
  // One write of the line and its end, so that two runs at once never mix
  // their lines.
  static char line[hostexplainmax];
  size_t n = hostexplainline(text, hostlineend, line, sizeof line);
  ssize_t put;
  do put = write(2, line, n);
  while (put < 0 && errno == EINTR);
}

void hostnow(hosttime_struct* t) {
  const time_t now = time(nullptr);
  struct tm here;
  if (localtime_r(&now, &here) == nullptr) memset(&here, 0, sizeof here);
  *t = {here.tm_year + 1900, here.tm_mon + 1, here.tm_mday, here.tm_hour, here.tm_min};
}

void hoststart() {
  // A reader that went away (kez | head) makes writes to standard output
  // fail with EPIPE instead of killing kez before it has repaired anything.
  signal(SIGPIPE, SIG_IGN);
}

const char* hosthelp() {
  return "\nIn a shell, quote a DOS path to keep its backslashes: '/pC:\\PCB\\PCBOARD.DAT'.\n"
         "Each drive is the directory its variable names (KEZ_DRIVE_C=/srv/bbs/c for C:,\n"
         "and so on), or the one the DOSBox configuration KEZ_DOSBOX_CONF names mounts.\n";
}

// The arguments are the bytes the caller gave.
char** hostargs(int, char** argv) { return argv; }

void hostclearconsole() {
  // A terminal that cannot take cursor controls is left as it is.
  const char* term = getenv("TERM");
  if (term == nullptr || term[0] == '\0' || strcmp(term, "dumb") == 0) return;
  int fd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;  // no controlling terminal: a scheduled job, CI
  // From the background the screen belongs to someone else, and a write
  // there could stop the process under "stty tostop".
  if (tcgetpgrp(fd) == getpgrp()) {
    static const char clear[] = "\033[H\033[2J";  // cursor home, erase the screen
    ssize_t put = write(fd, clear, sizeof clear - 1);
    (void)put;  // a terminal that takes nothing stays uncleared: not worth a failure
  }
  close(fd);
}
