// DOSBox configurations of any bytes, read into a drive map, whole and in
// pieces: the map holds only drives mounted from whole absolute paths, each
// refused or unmapped drive names a line of the file, Z: stays DOSBox's
// own, and feeding the file in pieces gives the map it gives whole.
#include <cstring>
#include <string>

#include "dosbox.h"
#include "model.h"

namespace {

// Directories, files and missing paths, decided by the path's bytes, so
// that the same input always gives the same map.
int probe(const char* path) {
  size_t n = strlen(path);
  return n % 3 == 0 ? pathmissing : n % 3 == 1 ? pathdir : pathother;
}
bool hasfile(const char* dir, const char* name) { return (strlen(dir) + strlen(name)) % 5 == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static dosboxmap_struct whole, pieces;
  const char* text = size > 0 ? reinterpret_cast<const char*>(data) : "";
  const bool windows = size > 1 && data[1] % 2 == 0;
  const dosboxhost_struct host = {size > 0 && data[0] % 2 == 0 ? "/home/sysop" : nullptr, windows, probe, hasfile};
  dosboxbegin(&whole);
  dosboxfeed(&whole, text, size, &host);
  dosboxend(&whole, &host);
  dosboxbegin(&pieces);
  for (size_t from = 0; from < size;) {
    size_t n = 1 + (data[from] % 13);
    if (n > size - from) n = size - from;
    dosboxfeed(&pieces, text + from, n, &host);
    from += n;
  }
  dosboxend(&pieces, &host);
  static char out[dosboxexplainmax];
  for (int d = 0; d < dosboxdrives; d++) {
    const dosboxdrive_struct& e = whole.drive[d];
    const dosboxdrive_struct& p = pieces.drive[d];
    CHECK(e.kind == p.kind && e.why == p.why && e.line == p.line && e.since == p.since && strcmp(e.root, p.root) == 0);
    CHECK(e.kind >= drivenone && e.kind <= driverefused);
    CHECK(memchr(e.root, 0, sizeof e.root) != nullptr);
    if (e.kind == drivedir || e.kind == drivereadonly) {
      CHECK(probe(e.root) == pathdir);
      CHECK(windows ? (e.root[1] == ':' || e.root[0] == '\\') : e.root[0] == '/');
      CHECK(e.line >= 1 && e.line <= whole.line);
    }
    if (e.kind == drivenomap || e.kind == driverefused) {
      CHECK(e.line >= 0 && e.line <= whole.line && e.since >= 0 && e.since <= e.line);
      CHECK(dosboxexplain(&whole, d, "c", out, sizeof out) > 0);
    } else {
      CHECK(dosboxexplain(&whole, d, "c", out, sizeof out) == 0);
    }
  }
  CHECK(whole.drive['Z' - 'A'].kind == drivenomap);
  return 0;
}
