// The listing repair: the fast scan over blocks cut where the first bytes
// say, against the plain rule over the whole input, and the plain rule
// against a model that takes the input a line at a time.
#include <cstring>
#include <vector>

#include "model.h"
#include "scan.h"

namespace {

// The first byte after the run of spaces at from, as fixlisting finds it.
int nextafter(const std::vector<unsigned char>& s, size_t from) {
  while (from < s.size() && s[from] == ' ') from++;
  return from < s.size() ? s[from] : nextnone;
}

bool samestate(const scan_struct& a, const scan_struct& b) {
  return a.infile == b.infile && a.posi == b.posi && a.len == b.len && a.bar == b.bar && a.pending == b.pending &&
         memcmp(a.head, b.head, size_t(a.len < headmax ? a.len : headmax)) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  uint32_t cuts = uint32_t(data[0] | data[1] << 8 | data[2] << 16 | data[3] << 24);
  std::vector<unsigned char> in(data + 4, data + size);
  std::vector<unsigned char> want = in, got = in;
  searchkind = int(data[0] % unsigned(searchbest() + 1));  // each search this processor has
  scan_struct wantscan = scanstart;
  fixplain(want.data(), want.size(), &wantscan);
  fixpending(want.data(), &wantscan, nextnone);
  CHECK(want == barredlines(in));
  scan_struct scan = scanstart;
  for (size_t at = 0; at < got.size();) {
    size_t len = std::min(got.size() - at, size_t(cuts % 97 + 1) * ((cuts >> 7) % 3 == 0 ? 1 : 13));
    cuts = cuts * 1103515245u + 12345u;
    std::vector<uint32_t> bars(barsmax(len));
    size_t nbars = 0, b = 0;
    fixblock(got.data() + at, len, &scan, bars.data(), &nbars);
    fixpending(got.data() + at, &scan, nextafter(got, at + len), bars.data(), &nbars);
    CHECK(nbars <= bars.size());
    // bars names exactly the bytes that changed, in order.
    for (size_t k = 0; k < len; k++) {
      if (got[at + k] == in[at + k]) continue;
      CHECK(b < nbars && bars[b] == k);
      b++;
    }
    CHECK(b == nbars);
    at += len;
  }
  CHECK(got == want && samestate(scan, wantscan));
  return 0;
}
