// The host layer on Windows, where a DOS path is a native path.
#include "host.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace {

bool isseparator(char c) { return c == '\\' || c == '/'; }

bool startsdrive(const char* p) {
  return ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':';
}

char asciiupper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9 name devices in every directory,
// with any extension. They are refused before they are opened: opening a
// serial port can raise its lines, and reading one waits for a caller.
bool isdevicename(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; p++)
    if (isseparator(*p) || *p == ':') name = p + 1;
  size_t len = 0;
  while (name[len] && name[len] != '.' && name[len] != ' ') len++;
  char base[5] = "";
  if (len < 3 || len > 4) return false;
  for (size_t i = 0; i < len; i++) base[i] = asciiupper(name[i]);
  base[len] = '\0';
  if (len == 3) return !strcmp(base, "CON") || !strcmp(base, "PRN") || !strcmp(base, "AUX") || !strcmp(base, "NUL");
  return (!strncmp(base, "COM", 3) || !strncmp(base, "LPT", 3)) && base[3] >= '1' && base[3] <= '9';
}

hostfile openregular(const char* dospath, DWORD access) {
  char path[hostpathmax];
  if (!hostpath(dospath, path, sizeof path)) return hostnofile;
  if (isdevicename(path) || !strncmp(path, "\\\\.\\", 4) || !strncmp(path, "\\\\?\\", 4)) return hostnofile;
  DWORD attrs = GetFileAttributesA(path);
  if (attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_DIRECTORY)) return hostnofile;
  // An administrator could write a read-only file; a sysop who marked a
  // listing read-only wants it left alone, as DOS leaves it.
  if ((access & GENERIC_WRITE) && (attrs & FILE_ATTRIBUTE_READONLY)) return hostnofile;
  // Others may go on reading, writing and even renaming the file meanwhile,
  // as they could on DOS: a board's uploads must not fail because of kez.
  HANDLE h = CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return hostnofile;
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return hostnofile;
  }
  return reinterpret_cast<hostfile>(h);
}

HANDLE handle(hostfile f) { return reinterpret_cast<HANDLE>(f); }

OVERLAPPED at(int64_t off) {
  OVERLAPPED o;
  memset(&o, 0, sizeof o);
  o.Offset = DWORD(uint64_t(off) & 0xffffffffu);
  o.OffsetHigh = DWORD(uint64_t(off) >> 32);
  return o;
}

}  // namespace

// A drive with its KEZ_DRIVE_x variable is remapped to that directory,
// with ".." stopping at its root as on DOS; any other path is used as it is.
bool hostpath(const char* dospath, char* out, size_t outsize) {
  if (dospath[0] == '\0' || outsize < 2) return false;
  const char* root = nullptr;
  if (startsdrive(dospath)) {
    char var[] = "KEZ_DRIVE_?";
    var[sizeof var - 2] = asciiupper(dospath[0]);
    root = getenv(var);
    if (root != nullptr && root[0] == '\0') root = nullptr;
  }
  if (root == nullptr) {
    size_t n = strlen(dospath);
    if (n + 1 > outsize) return false;
    memcpy(out, dospath, n + 1);
    return true;
  }
  size_t len = strlen(root);
  while (len > 0 && isseparator(root[len - 1])) len--;
  if (len + 2 > outsize) return false;
  memcpy(out, root, len);
  size_t rootlen = len;
  for (const char* p = dospath + 2; *p;) {
    while (isseparator(*p)) p++;
    const char* name = p;
    while (*p && !isseparator(*p)) p++;
    size_t namelen = size_t(p - name);
    if (namelen == 0 || (namelen == 1 && name[0] == '.')) continue;
    if (namelen == 2 && name[0] == '.' && name[1] == '.') {
      while (len > rootlen && out[len - 1] != '\\') len--;
      if (len > rootlen) len--;
      continue;
    }
    if (len + 1 + namelen + 1 > outsize) return false;
    out[len++] = '\\';
    memcpy(out + len, name, namelen);
    len += namelen;
  }
  if (len == rootlen) out[len++] = '\\';  // the drive's root directory itself
  out[len] = '\0';
  return true;
}

hostfile hostopenread(const char* dospath) { return openregular(dospath, GENERIC_READ); }

hostfile hostopenupdate(const char* dospath) { return openregular(dospath, GENERIC_READ | GENERIC_WRITE); }

long hostread(hostfile f, void* buf, long n) {
  if (hostfaulted(&hostfaults.reads)) return -1;
  DWORD got = 0;
  if (!ReadFile(handle(f), buf, DWORD(n), &got, nullptr)) return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  return long(got);
}

long hostpread(hostfile f, void* buf, long n, int64_t off) {
  if (hostfaulted(&hostfaults.reads)) return -1;
  OVERLAPPED o = at(off);
  DWORD got = 0;
  if (!ReadFile(handle(f), buf, DWORD(n), &got, &o)) return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  return long(got);
}

// The bars are stored into a view of the file, which changes just those
// bytes of the pages every other reader and writer of the file shares; a
// WriteFile of a span would put back bytes read before. The mapping takes
// the file's size as it is now, so a file cut short meanwhile makes the
// view fail instead of growing the file again; while the view exists,
// Windows refuses to cut the file.
bool hostputbars(hostfile f, int64_t off, long len, const uint32_t* bars, size_t n) {
  if (hostfaulted(&hostfaults.writes)) return false;
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  const int64_t grain = si.dwAllocationGranularity;
  const int64_t start = off - off % grain;
  const SIZE_T viewlen = SIZE_T(off + len - start);
  HANDLE map = CreateFileMappingA(handle(f), nullptr, PAGE_READWRITE, 0, 0, nullptr);
  if (map == nullptr) return false;
  void* v = MapViewOfFile(map, FILE_MAP_WRITE, DWORD(uint64_t(start) >> 32), DWORD(uint64_t(start) & 0xffffffffu),
                          viewlen);
  bool ok = v != nullptr;
  if (ok) {
    unsigned char* p = static_cast<unsigned char*>(v) + (off - start);
    size_t stored = 0;
    for (size_t k = 0; k < n; k++)
      if (p[bars[k]] == ' ') p[bars[k]] = '|', stored++;
    ok = UnmapViewOfFile(v) != 0;
    // A change through a view need not update the file's last write time,
    // and a backup that goes by it would miss the repair: it is set here.
    if (ok && stored > 0) {
      FILETIME now;
      GetSystemTimeAsFileTime(&now);
      SetFileTime(handle(f), nullptr, nullptr, &now);
    }
  }
  CloseHandle(map);
  return ok;
}

bool hostclose(hostfile f) { return CloseHandle(handle(f)) != 0; }

// Nothing to ready: Windows has no signal for a reader that went away, and
// a standard handle left closed is never handed to a file kez opens.
void hoststart() {}

// The console itself, not standard output, so a redirected transcript holds
// no trace of it: the first 25 rows across the buffer's width, in the colours
// of the character under the cursor without its blink (background
// intensity) bit, then the cursor to the top-left corner.
void hostclearconsole() {
  HANDLE h = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;  // no console at all
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(h, &info)) {
    WORD attr = info.wAttributes;
    DWORD done = 0;
    ReadConsoleOutputAttribute(h, &attr, 1, info.dwCursorPosition, &done);
    attr = WORD(attr & ~BACKGROUND_INTENSITY);
    const SHORT rows = info.dwSize.Y < 25 ? info.dwSize.Y : 25;
    const DWORD cells = DWORD(info.dwSize.X) * DWORD(rows);
    COORD home = {0, 0};
    FillConsoleOutputCharacterA(h, ' ', cells, home, &done);
    FillConsoleOutputAttribute(h, attr, cells, home, &done);
    SetConsoleCursorPosition(h, home);
  }
  CloseHandle(h);
}
