// The host layer on Windows, where a DOS path is a native path.
#include "host.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host_drives.h"

namespace {

// The longest path Windows takes, in the \\?\ form, with its NUL.
constexpr size_t widemax = 32768;

bool isseparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The board's code page: its files and its batch files were written in the
// console's, the OEM code page (437 on most boards), never the ANSI one.
UINT boardcodepage() {
  UINT cp = GetConsoleCP();
  return cp != 0 ? cp : GetOEMCP();
}

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9 name devices in every directory,
// with any extension, trailing spaces or a colon. They are refused before
// they are opened: opening a serial port can raise its lines, and reading
// one waits for a caller.
bool isdevicename(const char* path) {
  if (startsdrive(path)) path += 2;
  const char* name = path;
  for (const char* p = path; *p; p++)
    if (isseparator(*p)) name = p + 1;
  size_t len = 0;
  while (name[len] && name[len] != '.' && name[len] != ' ' && name[len] != ':') len++;
  char base[5] = "";
  if (len < 3 || len > 4) return false;
  for (size_t i = 0; i < len; i++) base[i] = asciiupper(name[i]);
  base[len] = '\0';
  if (len == 3) return !strcmp(base, "CON") || !strcmp(base, "PRN") || !strcmp(base, "AUX") || !strcmp(base, "NUL");
  return (!strncmp(base, "COM", 3) || !strncmp(base, "LPT", 3)) && base[3] >= '1' && base[3] <= '9';
}

// A wide path under construction: out[0..len), within outsize.
struct widepath_struct {
  wchar_t* out;
  size_t len;
  size_t outsize;
};

bool append(widepath_struct* w, const wchar_t* text, size_t n) {
  if (w->len + n + 1 > w->outsize) return false;
  memcpy(w->out + w->len, text, n * sizeof(wchar_t));
  w->len += n;
  w->out[w->len] = L'\0';
  return true;
}

// Appends "\" and a name of the board's code page.
bool appendname(widepath_struct* w, const char* name, size_t len) {
  if (len == 0) return true;
  static wchar_t wide[widemax];
  int n = MultiByteToWideChar(boardcodepage(), 0, name, int(len), wide, int(widemax));
  return n > 0 && append(w, L"\\", 1) && append(w, wide, size_t(n));
}

bool exists(const wchar_t* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

// The absolute \\?\ form of a root: past MAX_PATH, and taken as written,
// with no trailing spaces or dots dropped by Windows. A root already in
// that form is kept as it is.
bool longroot(const wchar_t* root, widepath_struct* w) {
  w->len = 0;
  w->out[0] = L'\0';
  if (wcsncmp(root, L"\\\\?\\", 4) == 0) return append(w, root, wcslen(root));
  static wchar_t full[widemax];
  DWORD n = GetFullPathNameW(root, DWORD(widemax), full, nullptr);
  if (n == 0 || n >= widemax) return false;
  if (full[0] == L'\\' && full[1] == L'\\') {  // \\server\share
    if (full[2] == L'.' || full[2] == L'?') return false;
    return append(w, L"\\\\?\\UNC\\", 8) && append(w, full + 2, n - 2);
  }
  return append(w, L"\\\\?\\", 4) && append(w, full, n);
}

// The KEZ_DRIVE_x variables, read once a run, not once a path: at the
// first path, or where hostreaddrives reads the drive map.
const wchar_t* drivevars[26];
bool drivevarsread = false;

void readdrivevariables() {
  wchar_t name[] = L"KEZ_DRIVE_?";
  for (int d = 0; d < 26; d++) {
    name[10] = wchar_t('A' + d);
    const wchar_t* root = _wgetenv(name);
    drivevars[d] = root != nullptr && root[0] != L'\0' ? root : nullptr;
  }
  drivevarsread = true;
}

const wchar_t* drivevariable(char letter) {
  if (!drivevarsread) readdrivevariables();
  return drivevars[asciiupper(letter) - 'A'];
}

// The directory that stands for a drive's root: its KEZ_DRIVE_x variable,
// else its mount in the DOSBox configuration; nullptr for none. native
// tells that neither maps it and no configuration was read, so the drive is
// Windows' own; readonly, where given, that the board may not write there.
// A mount's path is in the ANSI code page, as DOSBox's own calls read it.
const wchar_t* driveroot(char letter, bool* native, bool* readonly) {
  *native = false;
  if (readonly != nullptr) *readonly = false;
  if (const wchar_t* root = drivevariable(letter)) return root;
  if (!drivemapset) {
    *native = true;
    return nullptr;
  }
  const dosboxdrive_struct& d = drivemap.drive[asciiupper(letter) - 'A'];
  if (d.kind != drivedir && d.kind != drivereadonly) return nullptr;
  if (readonly != nullptr) *readonly = d.kind == drivereadonly;
  static wchar_t root[widemax];
  return MultiByteToWideChar(CP_ACP, 0, d.root, -1, root, int(widemax)) > 0 ? root : nullptr;
}

int probe(const char* hostpath) {
  static wchar_t wide[widemax];
  static wchar_t full[widemax];
  if (MultiByteToWideChar(CP_ACP, 0, hostpath, -1, wide, int(widemax)) <= 0) return pathmissing;
  widepath_struct w = {full, 0, widemax};
  if (!longroot(wide, &w)) return pathmissing;
  DWORD attrs = GetFileAttributesW(full);
  if (attrs == INVALID_FILE_ATTRIBUTES) return pathmissing;
  return (attrs & FILE_ATTRIBUTE_DIRECTORY) ? pathdir : pathother;
}

// Whether a directory holds a file of this name: Windows ignores case.
bool hasfile(const char* dir, const char* name) {
  static char both[hostpathmax + dosboxlinemax + 2];
  snprintf(both, sizeof both, "%s%s%s", dir, dir[0] != '\0' && !isseparator(dir[strlen(dir) - 1]) ? "\\" : "", name);
  static wchar_t wide[widemax];
  static wchar_t full[widemax];
  if (MultiByteToWideChar(CP_ACP, 0, both, -1, wide, int(widemax)) <= 0) return false;
  widepath_struct w = {full, 0, widemax};
  if (!longroot(wide, &w)) return false;
  DWORD attrs = GetFileAttributesW(full);
  return attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY);
}

// Where the names of the DOS path begin in the wide path buildwide built
// last: past its root.
size_t widerootlen = 0;
// The names of twins an explanation shows at most.
constexpr size_t twinsshown = 8;

// The \\?\ form of a DOS path. A drive with its KEZ_DRIVE_x variable, or
// its mount in the DOSBox configuration, is remapped to that directory,
// ".." stopping at its root as on DOS; with a configuration, a drive it
// does not mount names nothing; any other path is the native one. With lookup, each name is taken as written
// where that exists, else as DOS would open it (trailing spaces and dots
// dropped, cut to 8.3) where that exists: no third guess.
bool buildwide(const char* dospath, widepath_struct* w, bool lookup) {
  if (dospath[0] == '\0') return false;
  const char* rest = dospath;
  const wchar_t* var = nullptr;
  bool native = true;
  if (startsdrive(dospath)) var = driveroot(dospath[0], &native, nullptr);
  if (var != nullptr) {
    rest = dospath + 2;
    if (!longroot(var, w)) return false;
  } else if (startsdrive(dospath)) {
    if (!native) return false;
    // "C:\X" from the drive's root, "C:X" from that drive's current directory.
    wchar_t drive[] = L"?:\\";
    drive[0] = wchar_t(dospath[0]);
    if (!isseparator(dospath[2])) drive[2] = L'\0';
    rest = dospath + 2;
    if (!longroot(drive, w)) return false;
  } else if (isseparator(dospath[0]) && isseparator(dospath[1])) {
    // \\server\share: a network board's root. \\.\ devices and \\?\ paths
    // are no DOS paths, and are refused.
    if (dospath[2] == '.' || dospath[2] == '?') return false;
    rest = dospath + 2;
    for (int part = 0; part < 2; part++) {
      while (*rest && !isseparator(*rest)) rest++;
      if (part == 0 && *rest) rest++;
    }
    static wchar_t share[widemax];
    int n = MultiByteToWideChar(boardcodepage(), 0, dospath, int(rest - dospath), share, int(widemax) - 1);
    if (n <= 0) return false;
    share[n] = L'\0';
    if (!longroot(share, w)) return false;
  } else {
    if (!longroot(isseparator(dospath[0]) ? L"\\" : L".", w)) return false;
  }
  while (w->len > 4 && isseparator(w->out[w->len - 1])) w->out[--w->len] = L'\0';
  // ".." climbs no higher than a mapped drive's root, a drive's root
  // ("\\?\C:") or a share's.
  const size_t rootlen = w->len;
  widerootlen = rootlen;
  size_t floor = w->len;
  if (var == nullptr && w->len >= 6 && w->out[5] == L':') floor = 6;
  static char dos[dosnamemax];
  for (const char* p = rest; *p;) {
    while (isseparator(*p)) p++;
    const char* name = p;
    while (*p && !isseparator(*p)) p++;
    size_t len = size_t(p - name);
    if (len == 0 || (len == 1 && name[0] == '.')) continue;
    if (len == 2 && name[0] == '.' && name[1] == '.') {
      while (w->len > floor && w->out[w->len - 1] != L'\\') w->len--;
      if (w->len > floor) w->len--;
      w->out[w->len] = L'\0';
      continue;
    }
    size_t before = w->len;
    if (!appendname(w, name, len)) return false;
    if (!lookup || exists(w->out)) continue;
    size_t doslen = hostdosname(name, len, dos);
    if (doslen == 0 || (doslen == len && memcmp(dos, name, len) == 0)) continue;
    w->len = before;
    if (!appendname(w, dos, doslen)) return false;
    if (exists(w->out)) continue;
    w->len = before;
    if (!appendname(w, name, len)) return false;
  }
  // The root itself, "\\?\C:\" or a mapped drive's, with its backslash.
  if ((w->len == rootlen || w->out[w->len - 1] == L':') && !append(w, L"\\", 1)) return false;
  return true;
}

// The path as written first, whole, for one call; then name by name.
bool findwide(const char* dospath, wchar_t* out, size_t outsize) {
  widepath_struct w = {out, 0, outsize};
  if (!buildwide(dospath, &w, false)) return false;
  if (exists(out)) return true;
  DWORD err = GetLastError();
  if (err != ERROR_FILE_NOT_FOUND && err != ERROR_PATH_NOT_FOUND && err != ERROR_INVALID_NAME) return true;
  w.len = 0;
  return buildwide(dospath, &w, true);
}

// A wide path in the console's code page, as the board's paths are shown:
// without the \\?\ that kez opens it by, as a user would type it
// (\\?\UNC\server\share as \\server\share).
const char* shown(const wchar_t* path) {
  static char bytes[hostexplainmax / 2];
  static wchar_t unc[widemax];
  if (wcsncmp(path, L"\\\\?\\UNC\\", 8) == 0 && wcslen(path) < widemax - 1) {
    unc[0] = L'\\';
    wcscpy(unc + 1, path + 7);
    path = unc;
  } else if (wcsncmp(path, L"\\\\?\\", 4) == 0) {
    path += 4;
  }
  if (WideCharToMultiByte(boardcodepage(), 0, path, -1, bytes, int(sizeof bytes), nullptr, nullptr) <= 0)
    strcpy(bytes, "?");
  return bytes;
}

}  // namespace

// The drive's variable, as the explanations show it: in the console's code
// page, as the board's paths are.
const char* drivevariableshown(char letter) {
  const wchar_t* root = drivevariable(letter);
  return root != nullptr ? shown(root) : nullptr;
}
const char* const nativehint = "check the name.";

namespace {

// The system's reason, in words of kez's own: Windows' messages depend on
// the system's language.
const char* reasonof(DWORD error) {
  static char reason[96];
  const char* words = "a failure";
  switch (error) {
    case ERROR_FILE_NOT_FOUND: words = "no such file"; break;
    case ERROR_PATH_NOT_FOUND: words = "no such directory on its way"; break;
    case ERROR_ACCESS_DENIED: words = "access denied"; break;
    case ERROR_INVALID_DRIVE: words = "no such drive"; break;
    case ERROR_NOT_READY: words = "the drive is not ready"; break;
    case ERROR_SHARING_VIOLATION: words = "another program holds it (a sharing violation)"; break;
    case ERROR_LOCK_VIOLATION: words = "another program holds part of it (a lock violation)"; break;
    case ERROR_BAD_NETPATH: words = "the network path was not found"; break;
    case ERROR_INVALID_NAME: words = "not a valid name"; break;
    case ERROR_WRITE_PROTECT: words = "the disk is write-protected"; break;
    case ERROR_HANDLE_DISK_FULL: case ERROR_DISK_FULL: words = "the disk is full"; break;
    default: break;
  }
  snprintf(reason, sizeof reason, "%s (Windows error %lu)", words, static_cast<unsigned long>(error));
  return reason;
}

// A DOS path that names no file here: its drive has no mapping, or it is no
// DOS path (a \\.\ or \\?\ one), or it is too long.
void explainnopath(const char* dospath) {
  if (explainunmounted(dospath)) return;
  explain(dospath, " names no file kez opens here: a \\\\.\\ or \\\\?\\ path, or one longer than Windows takes.");
}

void explainopen(const char* dospath, const wchar_t* path, const char* reason, const char* fix) {
  explain(dospath, " is ", shown(path), " here: ", reason, ".");
  if (fix != nullptr) explain(fix, ".");
}

// A name's digest, as namedigest's of a name in capitals, of its UTF-16.
uint64_t widedigest(const wchar_t* name, size_t n) {
  uint64_t h = digeststart;
  for (size_t k = 0; k < n; k++) h = digestpart(h, name[k] >= L'a' && name[k] <= L'z' ? unsigned(name[k] - 32) : unsigned(name[k]));
  return h;
}

bool samewide(const wchar_t* a, const wchar_t* b, size_t n) {
  for (size_t k = 0; k < n; k++) {
    const wchar_t x = a[k] >= L'a' && a[k] <= L'z' ? wchar_t(a[k] - 32) : a[k];
    const wchar_t y = b[k] >= L'a' && b[k] <= L'z' ? wchar_t(b[k] - 32) : b[k];
    if (x != y) return false;
  }
  return b[n] == L'\0';
}

// The names of directory dir that match name (n characters) ignoring ASCII
// case, each as a path in dir, joined by " and " into list, in byte
// order: their count. With list null, each name's digest goes to twinread
// instead: the count read.
size_t readnames(const wchar_t* dir, const wchar_t* name, size_t n, char* list, size_t listsize) {
  static wchar_t pattern[widemax];
  if (wcslen(dir) + 3 > widemax) return 0;
  wcscpy(pattern, dir);
  wcscat(pattern, L"\\*");
  WIN32_FIND_DATAW e;
  HANDLE h = FindFirstFileExW(pattern, FindExInfoBasic, &e, FindExSearchNameMatch, nullptr, 0);
  if (h == INVALID_HANDLE_VALUE) return 0;
  size_t count = 0;
  static wchar_t found[twinsshown][MAX_PATH];
  do {
    if (list == nullptr) {
      if (count < twinreadmax) twinread[count++] = widedigest(e.cFileName, wcslen(e.cFileName));
    } else if (samewide(name, e.cFileName, n)) {
      if (count < twinsshown) wcscpy(found[count], e.cFileName);
      count++;
    }
  } while (FindNextFileW(h, &e));
  FindClose(h);
  if (list == nullptr) return count;
  const size_t shownnames = count < twinsshown ? count : twinsshown;
  const wchar_t* order[twinsshown];
  for (size_t k = 0; k < shownnames; k++) order[k] = found[k];
  for (size_t k = 1; k < shownnames; k++)  // a few names: in place, in byte order
    for (size_t j = k; j > 0 && wcscmp(order[j - 1], order[j]) > 0; j--) std::swap(order[j - 1], order[j]);
  list[0] = '\0';
  for (size_t k = 0; k < shownnames; k++) {
    static wchar_t full[widemax];
    if (wcslen(dir) + 2 + wcslen(order[k]) > widemax) continue;
    wcscpy(full, dir);
    wcscat(full, L"\\");
    wcscat(full, order[k]);
    snprintf(list + strlen(list), listsize - strlen(list), "%s%s", k > 0 ? " and " : "", shown(full));
  }
  return count;
}

// Whether a directory's names can differ by case alone: not on a volume
// that ignores case, where Windows says so for the directory.
bool casesensitive(const wchar_t* dir) {
  HANDLE h = CreateFileW(dir, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return true;
  FILE_CASE_SENSITIVE_INFO info;
  const bool told = GetFileInformationByHandleEx(h, FileCaseSensitiveInfo, &info, sizeof info) != 0;
  CloseHandle(h);
  constexpr DWORD casesensitivedir = 1;  // FILE_CS_FLAG_CASE_SENSITIVE_DIR, missing from older headers
  return !told || (info.Flags & casesensitivedir) != 0;
}

// Whether a name along path, which buildwide built last, means more than
// one file or directory here: names that differ only in case (a directory
// Windows lets tell them apart, or wine's on a POSIX file system), which
// DOS would take for one of them. Each directory on the way that can hold
// such names is read once a run; list gets the names of the first such.
bool twinned(wchar_t* path, char* list, size_t listsize) {
  for (size_t from = widerootlen; path[from] == L'\\';) {
    const size_t start = from + 1;
    size_t end = start;
    while (path[end] != L'\0' && path[end] != L'\\') end++;
    path[from] = L'\0';
    const uint64_t key = widedigest(path, from);
    int k = twinsof(key);
    if (k < 0) k = keeptwins(key, twinread, casesensitive(path) ? readnames(path, nullptr, 0, nullptr, 0) : 0);
    const bool two = hastwin(k, widedigest(path + start, end - start)) &&
                     readnames(path, path + start, end - start, list, listsize) > 1;
    path[from] = L'\\';
    if (two) return true;
    from = end;
  }
  return false;
}

// A DOS path whose name means more than one file here: refused, with the
// names. True where it is.
bool refusedtwins(const char* dospath, wchar_t* path) {
  static char list[hostexplainmax / 2];
  if (!twinned(path, list, sizeof list)) return false;
  explaintwins(dospath, list);
  return true;
}

// An open that Windows refused with error.
void explainerror(const char* dospath, const wchar_t* path, DWORD error, bool update) {
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME) {
    explainopen(dospath, path, reasonof(error), nullptr);
    explainwhere(dospath);
  } else if (error == ERROR_ACCESS_DENIED) {
    explainopen(dospath, path, reasonof(error),
                update ? "let the account kez runs as read and write it" : "let the account kez runs as read it");
  } else if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
    explainopen(dospath, path, reasonof(error), "it was tried for 3 seconds; run kez again when that program lets go of it");
  } else {
    explainopen(dospath, path, reasonof(error), nullptr);
  }
}

// A read, a write or a close of an open file failed: what, and why.
void explainio(hostfile f, const char* what, const char* reason) {
  const char* dospath = hostnameof(f);
  static wchar_t path[widemax];
  if (dospath == nullptr || !findwide(dospath, path, widemax)) wcscpy(path, L"?");
  explain(what, " ", dospath != nullptr ? dospath : "a file", " (", shown(path), " here) failed: ", reason, ".");
}

// An administrator could write a read-only file; a sysop who marked a
// listing read-only wants it left alone, as DOS leaves it. So is a file on
// a drive the DOSBox configuration mounts read-only.
bool writable(const char* dospath, const wchar_t* path, DWORD attrs) {
  if (attrs & FILE_ATTRIBUTE_READONLY) {
    explainopen(dospath, path, "read-only (its read-only attribute is set), so it is not repaired",
                "clear the attribute (attrib -r) to have it repaired; /n looks at it as it is");
    return false;
  }
  if (startsdrive(dospath) && readonlymount(dospath[0])) {
    explain(dospath, " is ", shown(path), " here: on drive ", letter(asciiupper(dospath[0])), ":, which ", drivemapconf,
            " mounts read-only (-t cdrom or -ro).");
    explain("mount the drive as a plain directory to have it repaired; /n looks at it as it is.");
    return false;
  }
  return true;
}

hostfile openregular(const char* dospath, DWORD access) {
  if (hostbeforeopen != nullptr) hostbeforeopen(dospath);
  const bool update = (access & GENERIC_WRITE) != 0;
  if (isdevicename(dospath)) {
    explain(dospath, " names a device (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9), not a file.");
    explain("kez reads and repairs files on a disk only; name the file the board uses.");
    return hostnofile;
  }
  static wchar_t path[widemax];
  if (!findwide(dospath, path, widemax)) {
    if (dospath[0] != '\0') explainnopath(dospath);
    return hostnofile;
  }
  DWORD attrs = GetFileAttributesW(path);
  if (attrs == INVALID_FILE_ATTRIBUTES) {
    explainerror(dospath, path, GetLastError(), update);
    return hostnofile;
  }
  if (refusedtwins(dospath, path)) return hostnofile;
  if (attrs & FILE_ATTRIBUTE_DIRECTORY) {
    explainopen(dospath, path, "a directory, not a file", "name the file itself, not its directory");
    return hostnofile;
  }
  if (update && !writable(dospath, path, attrs)) return hostnofile;
  // Others may go on reading, writing and even renaming the file meanwhile,
  // as they could on DOS: a board's uploads must not fail because of kez.
  // A file another program holds without sharing it (a sharing or lock
  // violation) is tried again every 100 ms for hostsharewaitms, as board
  // software does, and then refused.
  const ULONGLONG start = GetTickCount64();
  HANDLE h;
  for (;;) {
    h = CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) break;
    DWORD error = GetLastError();
    if ((error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION) ||
        GetTickCount64() - start >= ULONGLONG(hostsharewaitms)) {
      explainerror(dospath, path, error, update);
      return hostnofile;
    }
    Sleep(100);
  }
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    explainopen(dospath, path, "not a file on a disk", "kez reads and repairs files on a disk only");
    return hostnofile;
  }
  hostremembername(reinterpret_cast<hostfile>(h), dospath);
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

// The \\?\ path, in UTF-8, for the tests and for a look at what kez opens.
bool hostpath(const char* dospath, char* out, size_t outsize) {
  static wchar_t path[widemax];
  if (outsize < 1 || !findwide(dospath, path, widemax)) return false;
  int n = WideCharToMultiByte(CP_UTF8, 0, path, -1, out, int(outsize), nullptr, nullptr);
  return n > 0;
}

const char* hostwhere(const char* dospath) {
  static char where[hostexplainmax / 2 + 8];
  static wchar_t path[widemax];
  where[0] = '\0';
  if (!findwide(dospath, path, widemax)) return where;
  snprintf(where, sizeof where, " (%s here)", shown(path));
  return where;
}

// The drive whose root holds the current directory, the deepest of them,
// gives it its DOS form; where none does, and the drive is Windows' own,
// the directory is its own DOS form.
bool hostcwd(char* out, size_t outsize) {
  static wchar_t cwd[widemax];
  static wchar_t root[widemax];
  DWORD n = GetCurrentDirectoryW(DWORD(widemax), cwd);
  if (n == 0 || n >= widemax) return false;
  while (n > 3 && cwd[n - 1] == L'\\') cwd[--n] = L'\0';
  size_t best = 0;
  char drive = '\0';
  for (char d = 'A'; d <= 'Z'; d++) {
    bool native;
    const wchar_t* r = driveroot(d, &native, nullptr);
    if (r == nullptr) continue;
    DWORD len = GetFullPathNameW(r, DWORD(widemax), root, nullptr);
    if (len == 0 || len >= widemax) continue;
    while (len > 0 && root[len - 1] == L'\\') len--;
    if (len < best || (drive != '\0' && len == best) || _wcsnicmp(cwd, root, len) != 0 ||
        (cwd[len] != L'\\' && cwd[len] != L'\0'))
      continue;
    best = len, drive = d;
  }
  if (drive == '\0') return snprintf(out, outsize, "%s", shown(cwd)) < int(outsize);
  return snprintf(out, outsize, "%c:%s", drive, cwd[best] == L'\0' ? "\\" : shown(cwd + best)) < int(outsize);
}

bool hostreaddrives(char* cause, size_t causesize) {
  readdrivevariables();
  const wchar_t* conf = _wgetenv(L"KEZ_DOSBOX_CONF");
  if (conf == nullptr || conf[0] == L'\0') return true;
  // The cause shows the path in the console's code page, as every other.
  if (WideCharToMultiByte(boardcodepage(), 0, conf, -1, drivemapconf, int(sizeof drivemapconf), nullptr, nullptr) <= 0)
    strcpy(drivemapconf, "KEZ_DOSBOX_CONF");
  snprintf(cause, causesize, "%s", drivemapconf);
  static wchar_t path[widemax];
  widepath_struct w = {path, 0, widemax};
  if (!longroot(conf, &w)) return confrefused("no such path");
  DWORD attrs = GetFileAttributesW(path);
  if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY)) return confrefused("a directory, not a file");
  HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return confrefused(reasonof(GetLastError()));
  // DOSBox's Windows build reads no HOME: "~" is a name like any other.
  const dosboxhost_struct host = {nullptr, true, probe, hasfile};
  dosboxbegin(&drivemap);
  bool disk = GetFileType(h) == FILE_TYPE_DISK;
  bool ok = disk && dosboxread(reinterpret_cast<hostfile>(h), &drivemap, &host);
  DWORD error = GetLastError();
  CloseHandle(h);
  if (!ok) return confrefused(disk ? reasonof(error) : "not a file on a disk");
  drivemapset = true;
  return true;
}

hostfile hostopenread(const char* dospath) { return openregular(dospath, GENERIC_READ); }

hostfile hostopenupdate(const char* dospath) { return openregular(dospath, GENERIC_READ | GENERIC_WRITE); }

bool hostcanupdate(const char* dospath) {
  static wchar_t path[widemax];
  if (isdevicename(dospath) || !findwide(dospath, path, widemax)) return true;
  const DWORD attrs = GetFileAttributesW(path);
  return attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_DIRECTORY) || writable(dospath, path, attrs);
}

// A device name is no file, whatever follows its dot: nothing is there to read.
bool hostexists(const char* dospath) {
  if (isdevicename(dospath)) return false;
  static wchar_t path[widemax];
  if (!findwide(dospath, path, widemax)) return false;
  if (exists(path)) return true;
  DWORD err = GetLastError();
  return err != ERROR_FILE_NOT_FOUND && err != ERROR_PATH_NOT_FOUND && err != ERROR_INVALID_NAME;
}

// Windows tells the two apart itself: no such file, or no such directory.
bool hostnotyet(const char* dospath) {
  if (isdevicename(dospath)) return false;
  static wchar_t path[widemax];
  return findwide(dospath, path, widemax) && !exists(path) && GetLastError() == ERROR_FILE_NOT_FOUND;
}

namespace {

// The test seam's failures read as a device's.
constexpr DWORD faulterror = ERROR_CRC;

long readfailed(hostfile f, DWORD error) {
  if (error == ERROR_HANDLE_EOF) return 0;
  explainio(f, "reading", reasonof(error));
  return -1;
}

}  // namespace

long hostread(hostfile f, void* buf, long n) {
  if (hostfaulted(&hostfaults.reads)) return readfailed(f, faulterror);
  DWORD got = 0;
  if (!ReadFile(handle(f), buf, DWORD(n), &got, nullptr)) return readfailed(f, GetLastError());
  return long(got);
}

long hostpread(hostfile f, void* buf, long n, int64_t off) {
  if (hostfaulted(&hostfaults.reads)) return readfailed(f, faulterror);
  OVERLAPPED o = at(off);
  DWORD got = 0;
  if (!ReadFile(handle(f), buf, DWORD(n), &got, &o)) return readfailed(f, GetLastError());
  return long(got);
}

int64_t hostfilesize(hostfile f) {
  LARGE_INTEGER size;
  if (GetFileSizeEx(handle(f), &size)) return size.QuadPart;
  explainio(f, "reading", reasonof(GetLastError()));
  return -1;
}

bool hostseek(hostfile f, int64_t off) {
  LARGE_INTEGER to;
  to.QuadPart = off;
  return off >= 0 && SetFilePointerEx(handle(f), to, nullptr, FILE_BEGIN) != 0;
}

// The bars are stored into a view of the file, which changes just those
// bytes of the pages every other reader and writer of the file shares; a
// WriteFile of a span would put back bytes read before. The mapping takes
// the file's size as it is now, so a file cut short meanwhile makes the
// view fail instead of growing the file again; while the view exists,
// Windows refuses to cut the file.
bool hostputbars(hostfile f, int64_t off, long len, const uint32_t* bars, const uint16_t* back, size_t n,
                 size_t* stored, unsigned char* block, long) {
  *stored = 0;
  if (hostfaulted(&hostfaults.writes)) {
    explainio(f, "writing a bar into", reasonof(faulterror));
    return false;
  }
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  const int64_t grain = si.dwAllocationGranularity;
  // The view reaches back before the block, where a bar's line may begin,
  // and the line before it end.
  const int64_t from = off > readbackmax ? off - readbackmax : 0;
  const int64_t start = from - from % grain;
  const SIZE_T viewlen = SIZE_T(off + len - start);
  HANDLE map = CreateFileMappingA(handle(f), nullptr, PAGE_READWRITE, 0, 0, nullptr);
  if (map == nullptr) {
    explainio(f, "writing a bar into", reasonof(GetLastError()));
    return false;
  }
  void* v = MapViewOfFile(map, FILE_MAP_WRITE, DWORD(uint64_t(start) >> 32), DWORD(uint64_t(start) & 0xffffffffu),
                          viewlen);
  bool ok = v != nullptr;
  if (ok) {
    unsigned char* p = static_cast<unsigned char*>(v) + (off - start);
    int failed;
    *stored = hoststorebars(f, p, off, off - start, len, bars, back, n, block, &failed);
    ok = UnmapViewOfFile(v) != 0 && failed == 0;
    if (failed == hostcutshort) {
      explainio(f, "writing a bar into", "another program cut it short meanwhile");
      failed = -1;  // told
    }
    if (failed != 0) {
      CloseHandle(map);
      return false;
    }
  }
  if (!ok) explainio(f, "writing a bar into", reasonof(GetLastError()));
  CloseHandle(map);
  return ok;
}

// A change through a view need not update the file's last write time.
void hosttouch(hostfile f) {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  SetFileTime(handle(f), nullptr, nullptr, &now);
}

bool hostfileid(hostfile f, const char*, hostid_struct* id) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle(f), &info)) return false;
  *id = {info.dwVolumeSerialNumber, uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
  return true;
}

// Opened for its attributes alone, a directory too, as every other program
// may go on with it.
bool hostpathid(const char* dospath, hostid_struct* id) {
  static wchar_t path[widemax];
  if (isdevicename(dospath) || !findwide(dospath, path, widemax)) return false;
  HANDLE h = CreateFileW(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool ok = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  if (ok) *id = {info.dwVolumeSerialNumber, uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
  return ok;
}

// A sparse file on NTFS would tell its ranges through an FSCTL; listings
// that sparse are not met on Windows boards, and every byte is read.
int64_t hostnexthole(hostfile, int64_t) { return INT64_MAX; }
int64_t hostnextdata(hostfile, int64_t off) { return off; }

bool hostclose(hostfile f) {
  bool ok = CloseHandle(handle(f)) != 0;
  if (!ok) explainio(f, "closing", reasonof(GetLastError()));
  hostforgetname(f);
  return ok;
}

// The log: a file on a disk, made where missing, its name in capitals as
// DOS makes it; FILE_APPEND_DATA puts each write at the end, where another
// run's lines may have gone meanwhile, and others may read, write and
// rename it while kez holds it. Why one cannot be, with its Windows path.
hostfile hostopenlog(const char* dospath, const char** reason) {
  static char why[hostexplainmax / 2 + 96];
  *reason = why;
  if (isdevicename(dospath)) {
    snprintf(why, sizeof why, "a device");
    return hostnofile;
  }
  static wchar_t path[widemax];
  if (!findwide(dospath, path, widemax)) {
    snprintf(why, sizeof why, "it names no file here");
    return hostnofile;
  }
  if (!exists(path)) {
    for (wchar_t* c = wcsrchr(path, L'\\') != nullptr ? wcsrchr(path, L'\\') + 1 : path; *c != L'\0'; c++)
      if (*c >= L'a' && *c <= L'z') *c = wchar_t(*c - L'a' + L'A');
  } else if (refusedtwins(dospath, path)) {
    return hostnofile;
  }
  HANDLE h = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    snprintf(why, sizeof why, "%s: %s", shown(path), reasonof(GetLastError()));
    return hostnofile;
  }
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    snprintf(why, sizeof why, "%s: not a file on a disk", shown(path));
    return hostnofile;
  }
  return reinterpret_cast<hostfile>(h);
}

bool hostwritelog(hostfile f, const char* bytes, size_t n) {
  DWORD put = 0;
  return WriteFile(handle(f), bytes, DWORD(n), &put, nullptr) && put == DWORD(n);
}

// Straight to the standard error handle, in one write: no C runtime buffer
// holds it back, and the bytes are those of the console's code page, as the
// transcript's.
void hostexplain(const char* text) {
  fflush(stdout);  // what the transcript holds so far comes first where both go to one place
  static char line[hostexplainmax];
  size_t n = hostexplainline(text, hostlineend, line, sizeof line);
  HANDLE h = GetStdHandle(STD_ERROR_HANDLE);
  DWORD put = 0;
  if (h != nullptr && h != INVALID_HANDLE_VALUE) WriteFile(h, line, DWORD(n), &put, nullptr);
}

const char* hosthelp() {
  return "\nIn cmd.exe a DOS path needs no quotes: /pC:\\PCB\\PCBOARD.DAT. Each drive is\n"
         "Windows' own, unless its variable names a folder for it (KEZ_DRIVE_C=D:\\BBS\\C\n"
         "for C:, and so on), or the DOSBox configuration in KEZ_DOSBOX_CONF mounts one.\n";
}

void hostnow(hosttime_struct* t) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  *t = {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute};
}

// Nothing to ready: Windows has no signal for a reader that went away, and
// a standard handle left closed is never handed to a file kez opens.
void hoststart() {}

// The C runtime hands main its arguments in the ANSI code page, where a
// batch file's byte 0x9A (U+00DC in code page 437) arrives as 0xDC. They are
// taken again from the wide command line, in the board's code page.
char** hostargs(int argc, char** argv) {
  int n = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
  if (wide == nullptr) return argv;
  constexpr size_t bytesmax = 2 * widemax;  // a command line's characters, 2 bytes at most each, and NULs
  static char bytes[bytesmax];
  static char* args[widemax / 2 + 2];  // an argument and its space take 2 characters at least
  size_t used = 0;
  bool ok = n == argc && size_t(n) < sizeof args / sizeof args[0];
  for (int i = 0; ok && i < n; i++) {
    int got = WideCharToMultiByte(boardcodepage(), 0, wide[i], -1, bytes + used, int(bytesmax - used), nullptr,
                                  nullptr);
    ok = got > 0;
    args[i] = bytes + used;
    used += size_t(got);
  }
  LocalFree(wide);
  if (!ok) return argv;
  args[n] = nullptr;
  args[0] = argv[0];
  return args;
}

// The console itself, not standard output, so a redirected transcript holds
// no trace of it: the 25 rows from the top of the window the user sees (all
// of it, if it is smaller), across the buffer's width, in the colours of the
// character under the cursor without its blink (background intensity) bit,
// then the cursor to the window's top-left corner. The buffer above and
// below the window, where the user has scrolled from, is left alone.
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
    const SMALL_RECT& win = info.srWindow;
    const SHORT shown = SHORT(win.Bottom - win.Top + 1);
    const SHORT rows = shown < 25 ? shown : 25;
    const DWORD cells = DWORD(info.dwSize.X) * DWORD(rows > 0 ? rows : 0);
    COORD top = {0, win.Top};
    FillConsoleOutputCharacterA(h, ' ', cells, top, &done);
    FillConsoleOutputAttribute(h, attr, cells, top, &done);
    COORD corner = {win.Left, win.Top};
    SetConsoleCursorPosition(h, corner);
  }
  CloseHandle(h);
}
