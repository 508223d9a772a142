// The listing repair: the fast scan over blocks cut where the first bytes
// say, against the plain rule over the whole input.
#include <cstring>
#include <vector>

#include "model.h"
#include "scan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  uint32_t cuts = uint32_t(data[0] | data[1] << 8 | data[2] << 16 | data[3] << 24);
  std::vector<unsigned char> in(data + 4, data + size);
  std::vector<unsigned char> want = in, got = in;
  int wantposi = fixplain(want.data(), want.size(), linestart);
  int posi = linestart;
  for (size_t at = 0; at < got.size();) {
    size_t len = std::min(got.size() - at, size_t(cuts % 97 + 1) * ((cuts >> 7) % 3 == 0 ? 1 : 13));
    cuts = cuts * 1103515245u + 12345u;
    size_t first, last;
    posi = fixblock(got.data() + at, len, posi, &first, &last);
    for (size_t k = 0; k < len; k++) {
      bool changed = got[at + k] != in[at + k];
      CHECK(!changed || (k >= first && k <= last));
      CHECK(!(k == first || k == last) || changed);
    }
    CHECK(first == len || last < len);
    at += len;
  }
  CHECK(got == want && posi == wantposi);
  return 0;
}
