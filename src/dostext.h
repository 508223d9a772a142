// DOS text, as the board's configuration files hold it: read through the
// board's own line reader, and the two edits kez makes to the names it
// reads.
#ifndef KEZ_DOSTEXT_H
#define KEZ_DOSTEXT_H

#include <cstdint>

#include "host.h"

// The board's line buffer for a configuration file: 2,048 bytes, so at most
// 2,047 bytes a read, and a longer line counts as two or more.
constexpr int confreadsize = 2048;

// A file open for reading as the board reads its configuration files.
#ifdef KEZ_DOS
constexpr int dosblockmax = 1024;  // bytes read from the file at a time: it lives on the stack
#else
constexpr int dosblockmax = 4096;  // bytes read from the file at a time
#endif
struct dostext_struct {
  hostfile fd;
  bool ended;   // end of file, Ctrl-Z or an error: nothing more is delivered
  bool failed;  // the system reported a read error
  bool last;    // buf holds the file's last bytes: a read gave fewer than asked
  int64_t ctrlz;  // the offset of the Ctrl-Z that ended the data; -1 for none
  int64_t at;     // the offset of buf's first byte
  int pos, len;   // the unread bytes of buf
  unsigned char buf[dosblockmax];
};

bool dosopen(dostext_struct* f, const char* path);
void dosattach(dostext_struct* f, hostfile fd);  // reads a file already open
// Reads a line as the board's line reader returns one: an LF first is
// passed over, then the bytes up to a CR (a bare LF is one of them), at most
// confreadsize - 1; the CR and an LF right after it are passed over. The
// first Ctrl-Z ends the data, the bytes before it on its line still a
// line. Its first n - 1 bytes go to s, NUL-ended; *len is the bytes of the
// line, *textlen its text as the board measures it: up to a NUL, without
// its trailing spaces. Fails when the data ended before a line was begun,
// or the file could not be read.
bool dosgetline(dostext_struct* f, char* s, int n, int64_t* len, int64_t* textlen);
void dosclose(dostext_struct* f);
// Where a Ctrl-Z ended f's data, after lines lines, a line that says so,
// naming path: false where none did.
bool explainctrlz(const dostext_struct* f, const char* path, int64_t lines);
// " line" or " lines", after a count of them.
inline const char* linesword(int64_t n) { return n == 1 ? " line" : " lines"; }

char* lowercase(char* s);  // ASCII A to Z only, in place
char* rtrim(char* s);      // trailing spaces only, in place

#endif
