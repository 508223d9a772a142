// The host layer on POSIX systems.
#include "host.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

char asciilower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool sameignoringcase(const char* a, const char* b) {
  for (; *a && *b; a++, b++)
    if (asciilower(*a) != asciilower(*b)) return false;
  return *a == *b;
}

// Appends "/" and name to the host path out (of length len), looking the
// name up in that directory: exactly first, then ignoring ASCII case. When
// several entries match only ignoring case, the first of them in byte order
// wins, so the same tree always gives the same file. A name found neither
// way is appended as written, and opening it fails later.
bool appendname(char* out, size_t* len, size_t outsize, const char* name, size_t namelen) {
  if (*len + 1 + namelen + 1 > outsize) return false;
  size_t dirlen = *len;
  out[dirlen] = '/';
  memcpy(out + dirlen + 1, name, namelen);
  out[dirlen + 1 + namelen] = '\0';
  *len = dirlen + 1 + namelen;

  struct stat st;
  if (lstat(out, &st) == 0 || errno != ENOENT) return true;

  // The directory to search is out cut before the "/"; "" stands for "/".
  out[dirlen] = '\0';
  DIR* d = opendir(dirlen == 0 ? "/" : out);
  out[dirlen] = '/';
  if (d == nullptr) return true;
  char wanted[256];  // a longer name matches no directory entry anyway
  char best[256] = "";
  if (namelen < sizeof wanted) {
    memcpy(wanted, name, namelen);
    wanted[namelen] = '\0';
    while (struct dirent* e = readdir(d)) {
      if (sameignoringcase(e->d_name, wanted) && strlen(e->d_name) < sizeof best &&
          (best[0] == '\0' || strcmp(e->d_name, best) < 0))
        strcpy(best, e->d_name);
    }
  }
  closedir(d);
  if (best[0] != '\0') memcpy(out + dirlen + 1, best, namelen);  // same length: ASCII folding only
  return true;
}

bool isseparator(char c) { return c == '\\' || c == '/'; }

bool startsdrive(const char* p) {
  return ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':';
}

// Opens a DOS path as a regular file. O_NONBLOCK keeps a FIFO from holding
// the open, the stat before it keeps devices from being opened at all, and
// the fstat after it catches a file swapped in between.
hostfile openregular(const char* dospath, int mode) {
  char path[hostpathmax];
  if (!hostpath(dospath, path, sizeof path)) return hostnofile;
  struct stat st;
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return hostnofile;
  int fd = open(path, mode | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return hostnofile;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return hostnofile;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

}  // namespace

bool hostpath(const char* dospath, char* out, size_t outsize) {
  if (dospath[0] == '\0' || outsize < 2) return false;
  size_t len = 0;
  const char* p = dospath;
  bool drive = startsdrive(p);
  if (drive) {
    char var[] = "KEZ_DRIVE_?";
    var[sizeof var - 2] = char(p[0] >= 'a' ? p[0] - 'a' + 'A' : p[0]);
    const char* root = getenv(var);
    if (root == nullptr || root[0] == '\0') return false;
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
      continue;
    }
    if (!appendname(out, &len, outsize, name, namelen)) return false;
  }
  if (len == 0) {  // the root directory itself
    out[len++] = '/';
    out[len] = '\0';
  }
  return true;
}

hostfile hostopenread(const char* dospath) { return openregular(dospath, O_RDONLY); }

hostfile hostopenupdate(const char* dospath) { return openregular(dospath, O_RDWR); }

long hostread(hostfile f, void* buf, long n) {
  if (hostfaulted(&hostfaults.reads)) return -1;
  for (;;) {
    ssize_t got = read(f, buf, size_t(n));
    if (got >= 0 || errno != EINTR) return long(got);
  }
}

long hostpread(hostfile f, void* buf, long n, int64_t off) {
  if (hostfaulted(&hostfaults.reads)) return -1;
  for (;;) {
    ssize_t got = pread(f, buf, size_t(n), off_t(off));
    if (got >= 0 || errno != EINTR) return long(got);
  }
}

bool hostpwrite(hostfile f, const void* buf, long n, int64_t off) {
  const char* p = static_cast<const char*>(buf);
  if (hostfaulted(&hostfaults.writes)) return false;
  while (n > 0) {
    ssize_t put = pwrite(f, p, size_t(n), off_t(off));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    p += put;
    n -= long(put);
    off += put;
  }
  return true;
}

bool hostclose(hostfile f) { return close(f) == 0 || errno == EINTR; }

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
