// The board's line reader: its lines from the first byte, against the
// model, byte for byte and NULs included.
#include <cstring>

#include "dostext.h"
#include "model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  int n = data[0] % 131 + 1;  // 1 to 131, around the 128 the readers use
  dostext_struct f;
  dosattach(&f, memfile(data + 1, size - 1));
  dosmodel m(data + 1, size - 1);
  char buf[140];
  std::string want;
  for (size_t reads = 0; reads <= size + 1; reads++) {
    memset(buf, 'X', sizeof buf);
    int64_t len, text;
    bool got = dosgetline(&f, buf, n, &len, &text);
    CHECK(got == m.getline(&want));
    if (!got) break;
    CHECK(len == int64_t(want.size()));
    size_t trimmed = want.find('\0');  // a NUL ends the text
    if (trimmed == std::string::npos) trimmed = want.size();
    while (trimmed > 0 && want[trimmed - 1] == ' ') trimmed--;
    CHECK(text == int64_t(trimmed));
    const size_t kept = want.size() < size_t(n - 1) ? want.size() : size_t(n - 1);
    CHECK(memcmp(buf, want.data(), kept) == 0 && buf[kept] == '\0');
  }
  int64_t len, text;
  CHECK(!dosgetline(&f, buf, n, &len, &text));  // the data stays ended
  CHECK(!f.failed);
  return 0;
}
