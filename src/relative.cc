// A relative path that names nothing: where it was looked for.
#include "relative.h"

#include <cstring>

namespace {

bool isseparatorbyte(char c) { return c == '\\' || c == '/'; }
bool hasdrive(const char* p) { return ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':'; }
char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// The directory that holds the file at path: path without its last name
// (and the root, "C:\" or "/", kept whole).
void dirof(char* path) {
  const size_t root = hasdrive(path) ? 3 : 1;
  size_t n = strlen(path);
  while (n > root && !isseparatorbyte(path[n - 1])) n--;
  if (n > root) n--;
  path[n] = '\0';
}

bool samepath(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; a++, b++)
    if (upper(*a) != upper(*b)) return false;
  return *a == *b;
}

}  // namespace

bool isrelative(const char* path) { return path[0] != '\0' && !hasdrive(path) && !isseparatorbyte(path[0]); }

const char* fromhere(const run_struct* run, const char* path, bool* advised) {
  *advised = false;
#ifdef KEZ_DOS
  constexpr size_t wheremax = hostpathmax;  // what DOS resolves a path to
#else
  constexpr size_t wheremax = 2 * hostpathmax;  // a directory and a path of the board's below it
#endif
  static char cwd[hostpathmax], to[wheremax];
  static char tail[hostpathmax + 2 * wheremax + 128];  // the directory, two paths and the words around them
  if (!isrelative(path) || hostexists(path) || !hostcwd(cwd, sizeof cwd) || !hostresolve(path, to, sizeof to))
    return nullptr;
  char* p = puttext(puttext(puttext(puttext(tail, ": from "), cwd), " (the current directory) that is "), to);
  p = puttext(p, ", which is not there");
  // The board's directory, where its main configuration file is (into to,
  // which the tail holds already); the /p path itself tells none.
  char* const board = to;
  const bool own = strcmp(path, run->pcbdat) == 0;
  if (own || !hostresolve(run->pcbdat, board, sizeof to)) board[0] = '\0';
  dirof(board);
  dirof(cwd);
  if (!own && samepath(cwd, board)) {
    *p = '\0';
    return tail;
  }
  *advised = true;
  p = puttext(p, "; the board's paths are relative to a node directory below the board (for example ");
  if (board[0] == '\0') {
    p = puttext(p, "C:\\PCB\\NODE1");
  } else {
    p = puttext(p, board);
    const char sep = hasdrive(board) ? '\\' : '/';
    if (p[-1] != sep) *p++ = sep;
    p = puttext(p, "NODE1");
  }
  *puttext(p, "): run kez from there") = '\0';
  return tail;
}
