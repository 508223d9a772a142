// DOS text reading: the file in blocks, CRs dropped, the data ended at a
// Ctrl-Z, a whole line at a time.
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
}

bool dosopen(dostext_struct* f, const char* path) {
  dosattach(f, hostopenread(path));
  return f->fd != hostnofile;
}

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
    }
    unsigned char ch = f->buf[f->pos++];
    if (ch == '\r') continue;
    if (ch == 0x1a) {
      f->ended = true;
      return -1;
    }
    return ch;
  }
}

bool dosgetline(dostext_struct* f, char* s, int n, int64_t* len, int64_t* textlen) {
  int64_t taken = 0, text = 0;
  for (;;) {
    const int ch = dosgetc(f);
    if (ch < 0 || ch == '\n') {
      if (ch < 0 && taken == 0) break;
      s[taken < n - 1 ? taken : n - 1] = '\0';
      *len = taken, *textlen = text;
      return !f->failed;
    }
    if (taken < n - 1) s[taken] = char(ch);
    taken++;
    if (ch != ' ') text = taken;
  }
  s[0] = '\0';
  *len = *textlen = 0;
  return false;
}

void dosclose(dostext_struct* f) { hostclose(f->fd); }
