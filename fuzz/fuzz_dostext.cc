// DOS text reading: line by line with a maximum from the first byte, against
// the model, byte for byte and NULs included.
#include <cstring>

#include "dostext.h"
#include "model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  int n = data[0] % 131;  // 0 to 130, around the 128 the readers use
  dostext_struct f;
  dosattach(&f, memfile(data + 1, size - 1));
  dosmodel m(data + 1, size - 1);
  char buf[140];
  std::string want;
  for (size_t reads = 0; reads <= size + 1; reads++) {
    memset(buf, 'X', sizeof buf);
    bool got = dosgets(&f, buf, n);
    CHECK(got == m.gets(n, &want));
    if (!got) break;
    CHECK(memcmp(buf, want.data(), want.size()) == 0 && buf[want.size()] == '\0');
  }
  char last[4];
  if (n >= 2) CHECK(!dosgets(&f, last, sizeof last));  // the data stays ended
  CHECK(!f.failed);
  return 0;
}
