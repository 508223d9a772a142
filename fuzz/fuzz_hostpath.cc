// DOS paths as the configuration files give them, turned into host paths
// under a drive mapped to a small tree of its own.
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>

#include "host.h"
#include "model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string root = [] {
    char templ[] = "/tmp/kez-fuzz-XXXXXX";
    std::string r = mkdtemp(templ);
    mkdir((r + "/PCB").c_str(), 0755);
    mkdir((r + "/pcb").c_str(), 0755);
    mkdir((r + "/PCB/Dir").c_str(), 0755);
    setenv("KEZ_DRIVE_C", r.c_str(), 1);
    return r;
  }();
  std::string dos(reinterpret_cast<const char*>(data), size);
  dos = dos.c_str();  // a path ends at its NUL
  char out[hostpathmax];
  memset(out, 'X', sizeof out);
  size_t outsize = size > 0 ? data[0] % 2 == 0 ? sizeof out : size_t(data[size - 1]) % 64 + 1 : sizeof out;
  if (hostpath(dos.c_str(), out, outsize)) CHECK(memchr(out, 0, outsize) != nullptr && out[0] != '\0');
  for (size_t i = outsize; i < sizeof out; i++) CHECK(out[i] == 'X');
  return 0;
}
