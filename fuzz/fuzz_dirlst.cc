// The directory list: records of four fields read as lines, against the model.
#include <cstring>

#include "dirlst.h"
#include "model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static dir_list_struct list[listmax];
  memset(list, 'X', sizeof list);
  dostext_struct f;
  dosattach(&f, memfile(data, size));
  int16_t numdir = readrecords(&f, list);

  dosmodel m(data, size);
  std::string field;
  int16_t want = 0;
  while (want < listmax && m.gets(31, &field) && m.gets(31, &field) && m.gets(36, &field) && m.gets(2, &field))
    want++;
  CHECK(numdir == want);
  // The records read, and the one it stopped in, are strings; nothing past
  // them is touched (only the records read are ever used).
  for (int i = 0; i < listmax; i++) {
    const dir_list_struct& r = list[i];
    if (i <= numdir) {
      CHECK(memchr(r.file, 0, sizeof r.file) && memchr(r.dir, 0, sizeof r.dir) &&
            memchr(r.desc, 0, sizeof r.desc) && memchr(r.sort, 0, sizeof r.sort));
    } else {
      const char* b = reinterpret_cast<const char*>(&r);
      for (size_t k = 0; k < sizeof r; k++) CHECK(b[k] == 'X');
    }
  }
  return 0;
}
