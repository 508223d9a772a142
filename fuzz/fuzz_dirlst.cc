// The directory list: any bytes, checked and read run by run, against the
// board's reading of fixed records.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dirlst.h"
#include "model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The input as a file of its own, by a path the host layer opens.
  const int fd = memfile(data, size);
  char path[64];
  snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  static run_struct run;
  run = run_struct{};
  static dirlst_struct d = [] {
    dirlst_struct z{};
    z.f = hostnofile;
    return z;
  }();
  static dirrun_struct list;
  static unsigned char scratch[listmax * recordsize];
  std::vector<std::string> got;
  bool ok = readdirlst(&run, path, &d, scratch);
  for (int32_t r = 0; ok && r < dirruns(&d); r++) {
    ok = readdirrun(&run, &d, r, &list, scratch);
    for (int k = 0; ok && k < list.count; k++) {
      ok = dirrecordsame(&run, &d, r * listmax + k, &list, k);
      got.push_back(list.file[k]);
    }
  }
  closedirlst(&d);

  // The model: whole records, each name its first 30 bytes up to a NUL,
  // trailing spaces removed, no byte below 0x20 before the NUL, each sort
  // byte 0 to 4.
  bool want = size % recordsize == 0 && size / recordsize <= size_t(dirrecordsmax);
  std::vector<std::string> names;
  for (size_t at = 0; want && at < size; at += recordsize) {
    std::string name;
    for (size_t k = 0; k < filefield && data[at + k] != 0; k++) {
      if (data[at + k] < 0x20) want = false;
      name += char(data[at + k]);
    }
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (data[at + recordsize - 1] > 4) want = false;
    names.push_back(name);
  }
  CHECK(ok == want);
  CHECK(!ok || (got == names && run.worst.code == exitok));
  CHECK(ok || run.worst.code == exiteof);
  return 0;
}
