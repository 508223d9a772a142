// DOSBox configurations of any bytes, read into a drive map: every mount
// line read alone must give a sound mount, and the map only drives that are
// mounted from whole absolute paths, Z: never.
#include <cstring>
#include <string>

#include "host.h"
#include "model.h"

namespace {

// Directories, files and missing paths, decided by the path's bytes, so
// that the same input always gives the same map.
int probe(const char* path) {
  size_t n = strlen(path);
  return n % 3 == 0 ? pathmissing : n % 3 == 1 ? pathdir : pathother;
}

void checkmount(const char* line, size_t len) {
  static mountline_struct m;
  hostmountline(line, len, &m);
  CHECK(m.kind >= mountnone && m.kind <= mountunreadable);
  CHECK(memchr(m.path, 0, sizeof m.path) != nullptr);
  if (m.kind == mountdir || m.kind == mountunmount) CHECK(m.drive >= 'A' && m.drive <= 'Z');
  if (m.kind == mountdir) CHECK(m.path[0] != '\0');
  CHECK(m.drives < (uint32_t(1) << dosboxdrives));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static dosboxmap_struct map;
  hostdosboxbegin(&map);
  const char* text = size > 0 ? reinterpret_cast<const char*>(data) : "";
  const char* home = size > 0 && data[0] % 2 == 0 ? "/home/sysop" : nullptr;
  for (size_t from = 0; from <= size;) {
    const char* nl = from < size ? static_cast<const char*>(memchr(text + from, '\n', size - from)) : nullptr;
    size_t to = nl != nullptr ? size_t(nl - text) : size;
    bool cut = to - from > dosboxlinemax;
    size_t len = cut ? dosboxlinemax : to - from;
    checkmount(text + from, len);
    hostdosboxline(&map, text + from, len, cut, home, probe);
    from = to + 1;
  }
  for (int d = 0; d < dosboxdrives; d++) {
    const dosboxdrive_struct& e = map.drive[d];
    CHECK(e.kind >= drivenone && e.kind <= driverelative);
    CHECK(memchr(e.root, 0, sizeof e.root) != nullptr);
    if (e.kind == drivedir || e.kind == drivereadonly) CHECK(e.root[0] == '/' && probe(e.root) == pathdir);
    if (e.kind == driverelative) CHECK(e.line >= 1 && e.line <= map.line);
  }
  CHECK(map.drive['Z' - 'A'].kind == drivenomap);
  bool anyrelative = false;
  for (int d = 0; d < dosboxdrives; d++) anyrelative = anyrelative || map.drive[d].kind == driverelative;
  static char cause[hostcausemax];
  CHECK(hostdosboxrelative(&map, 0, "c", cause, sizeof cause) == anyrelative);
  return 0;
}
