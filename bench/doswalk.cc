// doswalk.com: the walk of KEZ.EXE /a /u over a board, making the DOS
// calls its guarantees need and no more, for bench/dosbench.sh to set
// KEZ.EXE's walk against:
//
//   DOSWALK PCBOARD.DAT [/N] [/S]
//
// Per run: PCBOARD.DAT read to its line 31, and the conference file from
// its start (a text one has no header: its blocks are read as they come,
// 1 KiB at a time, as KEZ.EXE reads them). Per conference: its block's
// lines, its directory list opened, read once whole, and kept open while
// its listings are walked. Per listing: 4300h (its attributes: no device
// is ever opened), 3Dh (for reading and writing, as the repair must; for
// reading with /N), the reads of its bytes, 32 KiB at a time to a short
// read, its record read again before it (4200h and 3Fh), 40h for its
// progress line, 3Eh. An upload listing (lines 15 and 18 of the block) is
// a listing without a record. Nothing of any listing is looked at: no
// scan, no check, none of kez's guarantees but for those calls. With /S,
// each listing's bytes are searched as dosfloor.com's look searches them
// (REPNE SCASB to each line feed, REPE SCASB over the 32 bytes after it,
// and REPNE SCASB over every byte for 1Ah): the least a walk that tells a
// listing of LF line ends or with a ^Z, as KEZ.EXE does, looks at.
#include <cstdint>

#include "doscom.h"

namespace {

constexpr uint16_t blockmax = 32 * 1024;
unsigned char block[blockmax];
constexpr uint16_t listmax = 16 * 1024;  // the bench's lists are far shorter
unsigned char list[listmax];
constexpr int recordsize = 96;

bool failed = false;
bool searched = false;  // /S

// The n bytes of block searched as dosfloor.com's look searches them.
void search(uint16_t n) {
  uint16_t di = uint16_t(uintptr_t(block)), left = n;
  asm volatile("repne scasb" : "+D"(di), "+c"(left) : "a"(uint8_t(0x1a)) : "cc", "memory");
  di = uint16_t(uintptr_t(block)), left = n;
  for (;;) {
    asm volatile("repne scasb" : "+D"(di), "+c"(left) : "a"(uint8_t('\n')) : "cc", "memory");
    if (left < 32) return;
    uint16_t at = di, cx = 32;
    asm volatile("repe scasb" : "+D"(at), "+c"(cx) : "a"(uint8_t(' ')) : "cc", "memory");
  }
}

void fail(const char* what) {
  put(what, length(what));
  failed = true;
}

// A text file of the board's, read a block of 1 KiB at a time.
struct text_struct {
  uint16_t f;
  char buf[1024];
  uint16_t n, at;
  bool ended;
};

bool textopen(text_struct* t, const char* path) {
  regs op = {0x3d40, 0, 0, uint16_t(uintptr_t(path)), false};
  int21(&op);
  t->f = op.ax, t->n = t->at = 0, t->ended = op.carry;
  return !op.carry;
}

// The next line into line (128 bytes), its CR LF dropped; false at the end.
bool nextline(text_struct* t, char* line) {
  uint16_t k = 0;
  for (;;) {
    if (t->at == t->n) {
      if (t->ended) return k > 0;
      regs rd = {0x3f00, t->f, sizeof t->buf, uint16_t(uintptr_t(t->buf)), false};
      int21(&rd);
      t->n = rd.carry ? 0 : rd.ax, t->at = 0;
      t->ended = t->n < sizeof t->buf;
      if (t->n == 0) {
        line[k] = '\0';
        return k > 0;
      }
    }
    const char c = t->buf[t->at++];
    if (c == '\n') break;
    if (c != '\r' && k < 127) line[k++] = c;
  }
  line[k] = '\0';
  return true;
}

void textclose(text_struct* t) {
  regs cl = {0x3e00, t->f, 0, 0, false};
  int21(&cl);
}

void copy(char* to, const char* from) {
  while ((*to++ = *from++) != '\0') {
  }
}

// path with its trailing spaces dropped, in place.
char* trimmed(char* path) {
  uint16_t n = length(path);
  while (n > 0 && path[n - 1] == ' ') n--;
  path[n] = '\0';
  return path;
}

// "#  1  PATH", the progress line, for one 40h.
void progress(int ordinal, const char* path) {
  static char line[160];
  uint16_t n = 0;
  line[n++] = '#';
  line[n++] = ' ';
  line[n++] = ordinal >= 10 ? char('0' + ordinal / 10 % 10) : ' ';
  line[n++] = char('0' + ordinal % 10);
  line[n++] = ' ';
  line[n++] = ' ';
  for (const char* p = path; *p != '\0' && n < sizeof line - 2; p++) line[n++] = *p;
  line[n++] = '\r';
  line[n++] = '\n';
  put(line, n);
}

void walklisting(const char* path, uint16_t dirlist, uint32_t record, int ordinal, uint16_t mode) {
  if (dirlist != 0) {
    regs sk = {0x4200, dirlist, uint16_t(record >> 16), uint16_t(record), false};
    int21(&sk);
    regs rd = {0x3f00, dirlist, recordsize, uint16_t(uintptr_t(block)), false};
    int21(&rd);
    if (rd.carry || rd.ax != recordsize) return fail("doswalk: a record read again came up short\r\n");
  }
  regs at = {0x4300, 0, 0, uint16_t(uintptr_t(path)), false};
  int21(&at);
  if (at.carry) return fail("doswalk: a listing is not there\r\n");
  regs op = {mode, 0, 0, uint16_t(uintptr_t(path)), false};
  int21(&op);
  if (op.carry) return fail("doswalk: a listing does not open\r\n");
  const uint16_t f = op.ax;
  progress(ordinal, path);
  for (;;) {
    regs rd = {0x3f00, f, blockmax, uint16_t(uintptr_t(block)), false};
    int21(&rd);
    if (searched && !rd.carry) search(rd.ax);
    if (rd.carry || rd.ax < blockmax) break;
  }
  regs cl = {0x3e00, f, 0, 0, false};
  int21(&cl);
}

}  // namespace

void commain() {
  static char pcbdat[128], line[128], dirlst[128], uploads[2][128];
  const unsigned char* tail;
  asm("" : "=r"(tail) : "0"(uintptr_t(0x80)));
  int len = tail[0], k = 0;
  const unsigned char* p = tail + 1;
  while (len > 0 && *p == ' ') p++, len--;
  while (len > 0 && *p != ' ' && *p != '\r' && k < 127) pcbdat[k++] = char(*p++), len--;
  pcbdat[k] = '\0';
  bool look = false;
  for (; len > 0; p++, len--) {
    look = look || (p[0] == '/' && (p[1] == 'N' || p[1] == 'n'));
    searched = searched || (p[0] == '/' && (p[1] == 'S' || p[1] == 's'));
  }
  const uint16_t mode = look ? 0x3d40 : 0x3d42;
  static text_struct t;
  static char cnames[128];
  if (!textopen(&t, pcbdat)) return fail("doswalk: no PCBOARD.DAT\r\n");
  for (int n = 1; n <= 31 && nextline(&t, line); n++)
    if (n == 31) copy(cnames, line);
  textclose(&t);
  if (!textopen(&t, trimmed(cnames))) return fail("doswalk: no conference file\r\n");
  for (;;) {
    int n = 1;
    dirlst[0] = uploads[0][0] = uploads[1][0] = '\0';
    for (; n <= 33 && nextline(&t, line); n++) {
      char* to = n == 31 ? dirlst : n == 15 ? uploads[0] : n == 18 ? uploads[1] : nullptr;
      if (to != nullptr) copy(to, line);
    }
    if (n <= 31) break;
    regs op = {0x3d40, 0, 0, uint16_t(uintptr_t(trimmed(dirlst))), false};
    int21(&op);
    if (op.carry) return fail("doswalk: a directory list does not open\r\n");
    const uint16_t dirlist = op.ax;
    regs rd = {0x3f00, dirlist, listmax, uint16_t(uintptr_t(list)), false};
    int21(&rd);
    const uint16_t size = rd.carry ? 0 : rd.ax;
    int ordinal = 1;
    for (uint16_t r = 0; r + recordsize <= size; r += recordsize, ordinal++) {
      char name[31];
      for (k = 0; k < 30 && list[r + k] != 0; k++) name[k] = char(list[r + k]);
      name[k] = '\0';
      walklisting(trimmed(name), dirlist, r, ordinal, mode);
    }
    regs cl = {0x3e00, dirlist, 0, 0, false};
    int21(&cl);
    for (int u = 0; u < 2; u++)
      if (trimmed(uploads[u])[0] != '\0') walklisting(uploads[u], 0, 0, ordinal++, mode);
  }
  textclose(&t);
  if (failed) put("doswalk: FAILED\r\n", 17);
}
