// The board's line reader for its configuration files: the file in blocks,
// a line ended at a CR, the data at the first Ctrl-Z.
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
  f->ctrlz = -1;
  f->at = 0;
  f->pos = f->len = 0;
}

bool dosopen(dostext_struct* f, const char* path) {
  dosattach(f, hostopenread(path));
  return f->fd != hostnofile;
}

namespace {

constexpr unsigned char cr = '\r', lf = '\n', ctrlz = 0x1a;

// The next byte of the data, taken or only looked at, or -1 once it has
// ended.
int nextbyte(dostext_struct* f, bool take) {
  if (f->ended) return -1;
  if (f->pos == f->len) {
    // A short read is the end of the file as it is now, as for a listing:
    // one more read could only meet bytes appended since.
    long got = f->last ? 0 : hostread(f->fd, f->buf, dosblockmax);
    if (got <= 0) {
      f->ended = true;
      f->failed = got < 0;
      return -1;
    }
    f->at += f->len;
    f->last = got < dosblockmax;
    f->pos = 0;
    f->len = int(got);
  }
  const unsigned char ch = f->buf[f->pos];
  if (ch == ctrlz) {
    f->ended = true;
    f->ctrlz = f->at + f->pos;
    return -1;
  }
  if (take) f->pos++;
  return ch;
}

// An LF where the reader passes one over: first in a read, and right after
// the CR that ends a line.
void passlf(dostext_struct* f) {
  if (nextbyte(f, false) == lf) nextbyte(f, true);
}

}  // namespace

bool dosgetline(dostext_struct* f, char* s, int n, int64_t* len, int64_t* textlen) {
  passlf(f);
  int64_t taken = 0, text = 0;
  bool nul = false;
  int ch = 0;
  while (taken < confreadsize - 1 && (ch = nextbyte(f, true)) >= 0 && ch != cr) {
    if (taken < n - 1) s[taken] = char(ch);
    taken++;
    nul = nul || ch == 0;
    if (!nul && ch != ' ') text = taken;
  }
  const bool begun = taken > 0 || ch == cr;
  if (ch == cr) passlf(f);
  s[taken < n - 1 ? taken : n - 1] = '\0';
  *len = taken, *textlen = text;
  return begun && !f->failed;
}

void dosclose(dostext_struct* f) { hostclose(f->fd); }

bool explainctrlz(const dostext_struct* f, const char* path, int64_t lines) {
  if (f->ctrlz < 0) return false;
  explain(where(path), " holds ", lines, linesword(lines), " before the Ctrl-Z at byte ", f->ctrlz,
          " that ends it as the board reads it: take the Ctrl-Z out.");
  return true;
}
