// DOS text, as the board's configuration files hold it: read through DOS's
// text rules, and the two edits kez makes to the names it reads.
#ifndef KEZ_DOSTEXT_H
#define KEZ_DOSTEXT_H

#include <cstdint>

#include "host.h"

// A file open for DOS text reading: CRs are dropped, a Ctrl-Z ends the data.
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
  int pos, len;  // the unread bytes of buf
  unsigned char buf[dosblockmax];
};

bool dosopen(dostext_struct* f, const char* path);
void dosattach(dostext_struct* f, hostfile fd);  // reads a file already open
// Reads a whole line, as the board counts its configuration files' lines:
// everything up to its line feed, whatever its length. Its first n - 1
// bytes, without the line feed, go to s, NUL-ended; *len is its length,
// *textlen that without its trailing spaces. Fails when the data ended
// before a byte was taken, or the file could not be read.
bool dosgetline(dostext_struct* f, char* s, int n, int64_t* len, int64_t* textlen);
void dosclose(dostext_struct* f);

char* lowercase(char* s);  // ASCII A to Z only, in place
char* rtrim(char* s);      // trailing spaces only, in place

#endif
