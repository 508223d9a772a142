// The listing repair: the fast scan over blocks cut where the first bytes
// say, against the board's reader over the whole input, and the reader
// against the model of listingmodel.h, which takes the input a read of the
// board's at a time; and every bar asks for itself at the store.
#include <cstring>
#include <vector>

#include "listingmodel.h"
#include "model.h"
#include "scan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  uint32_t cuts = uint32_t(data[0] | data[1] << 8 | data[2] << 16 | data[3] << 24);
  std::vector<unsigned char> in(data + 4, data + size);
  // Now and then the input stands where an edge of the board's disk buffer
  // falls among its lines.
  if ((cuts >> 24) % 4 == 0) in.insert(in.begin(), size_t(8192 - (cuts >> 16) % 64), '-');
  searchkind = int(data[0] % unsigned(searchlast() + 1));  // each search this processor has
  const model::result m = model::repair(in);
  std::vector<unsigned char> want = in;
  scan_struct whole;
  scanstart(&whole);
  std::vector<uint32_t> allbars(barsmax(want.size()));
  std::vector<uint16_t> allback(allbars.size());
  size_t nall;
  fixplain(want.data(), want.size(), &whole, allbars.data(), &nall, allback.data());
  const scan_struct wholeend = whole;
  fixend(&whole);
  if (whole.due) want[size_t(whole.dueat)] = '|';
  CHECK(want == m.out);
  CHECK(whole.board.told == m.told);
  // Each bar, in the listing with the bars before it, asks for itself at the
  // store, given the bytes the scan says to read back and two after.
  std::vector<unsigned char> w = in;
  for (size_t k = 0; k <= nall; k++) {
    if (k == nall && !whole.due) break;
    const size_t p = k < nall ? allbars[k] : size_t(whole.dueat);
    const size_t back = k < nall ? allback[k] : whole.dueback;
    const size_t from = back > p ? 0 : p - back, to = std::min(w.size(), p + 3);
    int r = storecheck(w.data() + from, to - from, int64_t(from), p - from, to == w.size());
    if (r == storemore) {
      const size_t f2 = p > size_t(storeback) ? p - storeback : 0, t2 = std::min(w.size(), p + 1 + storeahead);
      r = storecheck(w.data() + f2, t2 - f2, int64_t(f2), p - f2, t2 == w.size());
    }
    CHECK(r == 1);
    w[p] = '|';
  }
  CHECK(w == want);
  // The fast scan, the blocks cut as the first bytes say.
  std::vector<unsigned char> got = in;
  scan_struct scan;
  scanstart(&scan);
  for (size_t at = 0; at < got.size();) {
    size_t len = std::min(got.size() - at, size_t(cuts % 97 + 1) * ((cuts >> 7) % 3 == 0 ? 1 : 13));
    cuts = cuts * 1103515245u + 12345u;
    std::vector<uint32_t> bars(barsmax(len));
    size_t nbars = 0, b = 0;
    const std::vector<unsigned char> before(got.begin() + long(at), got.begin() + long(at + len));
    fixblock(got.data() + at, len, &scan, bars.data(), &nbars);
    CHECK(nbars <= bars.size());
    // bars names exactly the bytes of the block that changed, in order.
    for (size_t k = 0; k < len; k++) {
      if (got[at + k] == before[k]) continue;
      CHECK(b < nbars && bars[b] == k);
      b++;
    }
    CHECK(b == nbars);
    if (scan.due) got[size_t(scan.dueat)] = '|';
    at += len;
  }
  CHECK(scan.board.off == wholeend.board.off && scan.board.infile == wholeend.board.infile &&
        scan.board.cont == wholeend.board.cont && scan.board.len == wholeend.board.len &&
        scan.board.wait == wholeend.board.wait && scan.board.told == wholeend.board.told);
  fixend(&scan);
  if (scan.due) got[size_t(scan.dueat)] = '|';
  CHECK(got == want);
  return 0;
}
