// A relative path that names nothing: where it was looked for.
#include "relative.h"

#include <cstring>

namespace {

bool isseparatorbyte(char c) { return c == '\\' || c == '/'; }
bool hasdrive(const char* p) { return ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':'; }
char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// A DOS form, whose separator is the backslash: a drive, or a backslash in it.
bool dosform(const char* p) {
  if (hasdrive(p)) return true;
  for (; *p != '\0'; p++)
    if (*p == '\\') return true;
  return false;
}

// Where a path's root ends: "C:\" and "/" are their own.
size_t rootof(const char* p) {
  if (hasdrive(p)) return isseparatorbyte(p[2]) ? 3 : 2;
  return isseparatorbyte(p[0]) ? 1 : 0;
}

// The directory that holds the file at path: path without its last name.
void dirof(char* path) {
  const size_t root = rootof(path);
  size_t n = strlen(path);
  while (n > root && !isseparatorbyte(path[n - 1])) n--;
  while (n > root && isseparatorbyte(path[n - 1])) n--;
  path[n] = '\0';
}

bool samepath(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; a++, b++)
    if (upper(*a) != upper(*b) && !(isseparatorbyte(*a) && isseparatorbyte(*b))) return false;
  return *a == *b;
}

}  // namespace

bool isrelative(const char* path) { return path[0] != '\0' && rootof(path) == 0; }

void resolvepath(const char* dir, const char* path, char* out, size_t outsize) {
  const size_t root = rootof(dir);
  const char sep = dosform(dir) ? '\\' : '/';
  size_t n = 0;
  for (; dir[n] != '\0' && n + 1 < outsize; n++) out[n] = dir[n];
  while (n > root && isseparatorbyte(out[n - 1])) n--;
  for (const char* p = path; *p != '\0';) {
    while (isseparatorbyte(*p)) p++;
    const char* name = p;
    while (*p != '\0' && !isseparatorbyte(*p)) p++;
    const size_t len = size_t(p - name);
    if (len == 0 || (len == 1 && name[0] == '.')) continue;
    if (len == 2 && name[0] == '.' && name[1] == '.') {
      while (n > root && !isseparatorbyte(out[n - 1])) n--;
      while (n > root && isseparatorbyte(out[n - 1])) n--;
      continue;
    }
    if (n > 0 && !isseparatorbyte(out[n - 1]) && n + 1 < outsize) out[n++] = sep;
    for (size_t k = 0; k < len && n + 1 < outsize; k++) out[n++] = sep == '\\' ? upper(name[k]) : name[k];
  }
  out[n] = '\0';
}

const char* fromhere(const run_struct* run, const char* path, bool* advised) {
  *advised = false;
  constexpr size_t wheremax = 2 * hostpathmax;  // a directory and a path of the board's below it
  static char cwd[hostpathmax], to[wheremax], board[wheremax];
  static char tail[3 * wheremax + 192];
  if (!isrelative(path) || hostexists(path) || !hostcwd(cwd, sizeof cwd)) return nullptr;
  resolvepath(cwd, path, to, sizeof to);
  char* p = puttext(puttext(puttext(puttext(tail, ": from "), cwd), " (the current directory) that is "), to);
  p = puttext(p, ", which is not there");
  // The board's directory, where its main configuration file is; the /p
  // path itself tells none.
  const bool own = strcmp(path, run->pcbdat) == 0;
  if (isrelative(run->pcbdat))
    resolvepath(cwd, run->pcbdat, board, sizeof board);
  else
    strcpy(board, run->pcbdat);
  dirof(board);
  if (dosform(board))
    for (char* c = board; *c != '\0'; c++) *c = upper(*c);
  dirof(cwd);
  if (!own && samepath(cwd, board)) {
    *p = '\0';
    return tail;
  }
  *advised = true;
  p = puttext(p, "; the board's paths are relative to a node directory below the board (for example ");
  if (own || board[0] == '\0') {
    p = puttext(p, "C:\\PCB\\NODE1");
  } else {
    p = puttext(p, board);
    if (board[strlen(board) - 1] != '\\' && board[strlen(board) - 1] != '/')
      *p++ = dosform(board) ? '\\' : '/';
    p = puttext(p, "NODE1");
  }
  *puttext(p, "): run kez from there") = '\0';
  return tail;
}
