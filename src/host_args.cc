// The command line split as Windows splits it, for the DOS build's command
// tail. It calls nothing, so the DOS runtime that calls it needs nothing
// back from the host layer.
#include "host.h"

int hostsplitargs(char* line, char** argv) {
  char* s = line;
  char* d = line;  // the arguments are never longer than what they are made of
  int argc = 0;
  while (*s == ' ' || *s == '\t') s++;
  if (*s == '\0') return 0;
  argv[argc++] = d;
  int quotes = 0;     // 1 inside a quoted part
  int backslashes = 0;  // just before this byte
  while (*s != '\0') {
    if ((*s == ' ' || *s == '\t') && quotes == 0) {
      *d++ = '\0';
      backslashes = 0;
      do s++;
      while (*s == ' ' || *s == '\t');
      if (*s != '\0') argv[argc++] = d;
    } else if (*s == '\\') {
      *d++ = *s++;
      backslashes++;
    } else if (*s == '"') {
      if (backslashes % 2 == 0) {
        d -= backslashes / 2;
        quotes++;
      } else {
        d -= backslashes / 2 + 1;
        *d++ = '"';
      }
      s++;
      backslashes = 0;
      for (; *s == '"'; s++) {
        if (++quotes == 3) {
          *d++ = '"';
          quotes = 0;
        }
      }
      if (quotes == 2) quotes = 0;
    } else {
      *d++ = *s++;
      backslashes = 0;
    }
  }
  *d = '\0';
  return argc;
}
