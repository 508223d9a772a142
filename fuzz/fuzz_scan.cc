// The listing repair: the fast scan over blocks cut where the first bytes
// say, against the plain rule over the whole input, and the plain rule
// against a model that takes the input a line at a time.
#include <cstring>
#include <vector>

#include "model.h"
#include "scan.h"

namespace {

bool samestate(const scan_struct& a, const scan_struct& b) {
  return a.infile == b.infile && a.posi == b.posi && a.len == b.len && a.bar == b.bar && a.pending == b.pending &&
         a.linebefore == b.linebefore && memcmp(a.head, b.head, a.len < uint32_t(headmax) ? a.len : headmax) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  uint32_t cuts = uint32_t(data[0] | data[1] << 8 | data[2] << 16 | data[3] << 24);
  std::vector<unsigned char> in(data + 4, data + size);
  std::vector<unsigned char> want = in, got = in;
  searchkind = int(data[0] % unsigned(searchlast() + 1));  // each search this processor has
  scan_struct wantscan = scanstart;
  fixplain(want.data(), want.size(), &wantscan);
  const scan_struct whole = wantscan;
  if (wantscan.pending) want[wantscan.pendingat] = '|';  // nothing follows its leading spaces
  CHECK(want == barredlines(in));
  scan_struct scan = scanstart;
  size_t pending = 0;  // where a bar left pending goes
  for (size_t at = 0; at < got.size();) {
    size_t len = std::min(got.size() - at, size_t(cuts % 97 + 1) * ((cuts >> 7) % 3 == 0 ? 1 : 13));
    cuts = cuts * 1103515245u + 12345u;
    std::vector<uint32_t> bars(barsmax(len));
    size_t nbars = 0, b = 0;
    fixblock(got.data() + at, len, &scan, bars.data(), &nbars);
    CHECK(nbars <= bars.size());
    // bars names exactly the bytes of the block that changed, in order.
    for (size_t k = 0; k < len; k++) {
      if (got[at + k] == in[at + k]) continue;
      CHECK(b < nbars && bars[b] == k);
      b++;
    }
    CHECK(b == nbars);
    if (scan.due) got[pending] = '|';
    if (scan.pending && scan.pendingat != earlier) pending = at + scan.pendingat;
    at += len;
  }
  CHECK(samestate(scan, whole));
  if (scan.pending) got[pending] = '|';
  CHECK(got == want);
  return 0;
}
