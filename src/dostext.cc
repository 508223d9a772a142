// DOS text reading: the file in blocks, CRs dropped, the data ended at a
// Ctrl-Z, a line at a time up to a maximum.
#include "dostext.h"

#include <cstring>

char* lowercase(char* s) {
  for (char* p = s; *p; p++)
    if (*p >= 'A' && *p <= 'Z') *p = char(*p - 'A' + 'a');
  return s;
}

char* rtrim(char* s) {
  size_t n = strlen(s);
  while (n > 0 && s[n - 1] == ' ') n--;
  s[n] = '\0';
  return s;
}

void dosattach(dostext_struct* f, hostfile fd) {
  f->fd = fd;
  f->ended = false;
  f->failed = false;
  f->last = false;
  f->pos = f->len = 0;
  f->at = 0;
  f->delivered = 0;
}

bool dosopen(dostext_struct* f, const char* path) {
  dosattach(f, hostopenread(path));
  return f->fd != hostnofile;
}

// A position that cannot be reached fails the data, as a read error would.
bool dosopenat(dostext_struct* f, const char* path, int64_t off) {
  if (!dosopen(f, path)) return false;
  if (off == 0) return true;
  f->at = off;
  if (!hostseek(f->fd, off)) f->ended = f->failed = true;
  return true;
}

int64_t dostell(const dostext_struct* f) { return f->at - (f->len - f->pos); }

// The next byte of the data, or -1 once it has ended.
static int dosgetc(dostext_struct* f) {
  for (;;) {
    if (f->ended) return -1;
    if (f->pos == f->len) {
      // A short read is the end of the file as it is now, as for a
      // listing: one more read could only meet bytes appended since.
      long got = f->last ? 0 : hostread(f->fd, f->buf, dosblockmax);
      if (got <= 0) {
        f->ended = true;
        f->failed = got < 0;
        return -1;
      }
      f->last = got < dosblockmax;
      f->pos = 0;
      f->len = int(got);
      f->at += got;
    }
    unsigned char ch = f->buf[f->pos++];
    if (ch == '\r') continue;
    if (ch == 0x1a) {
      f->ended = true;
      return -1;
    }
    f->delivered++;
    return ch;
  }
}

bool dosgets(dostext_struct* f, char* s, int n) {
  if (n < 1) return false;
  int taken = 0;
  while (taken < n - 1) {
    int ch = dosgetc(f);
    if (ch < 0) break;
    s[taken++] = char(ch);
    if (ch == '\n') break;
  }
  s[taken] = '\0';
  return taken > 0 && !f->failed;
}

void dosclose(dostext_struct* f) { hostclose(f->fd); }
