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
  int64_t at;    // the file offset of the byte after buf's last
  int64_t delivered;  // bytes of the data handed out so far: CRs and a Ctrl-Z are none
  unsigned char buf[dosblockmax];
};

bool dosopen(dostext_struct* f, const char* path);
// The same, reading from byte off of the file on.
bool dosopenat(dostext_struct* f, const char* path, int64_t off);
// The file offset of the next byte a read would take, before any CR
// dropped there: where reading the file again would go on.
int64_t dostell(const dostext_struct* f);
void dosattach(dostext_struct* f, hostfile fd);  // reads a file already open
// Reads one line of at most n - 1 bytes, its LF included, into s and ends it
// with a NUL. Fails when the data ended before a byte was taken or the file
// could not be read.
bool dosgets(dostext_struct* f, char* s, int n);
void dosclose(dostext_struct* f);

char* lowercase(char* s);  // ASCII A to Z only, in place
char* rtrim(char* s);      // trailing spaces only, in place

#endif
