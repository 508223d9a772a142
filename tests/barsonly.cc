// Checks a listing that another program saved while kez repaired it: the
// bytes the other program wrote, but for bars, each where its line, in what
// the other program wrote, begins with 31 spaces and the bar's own space
// and has no bar after its leading spaces, after a file's first line or a
// continuation line, whole and of fewer than 120 bytes (rule.h), as the
// repair left it.
//
//   barsonly SAVED GOT
#include <cstdio>
#include <vector>

#include "rule.h"

namespace {

std::vector<unsigned char> slurp(const char* path) {
  std::vector<unsigned char> v;
  FILE* f = fopen(path, "rb");
  if (f == nullptr) return v;
  unsigned char buf[1 << 16];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) v.insert(v.end(), buf, buf + n);
  fclose(f);
  return v;
}

// Whether the line of byte b asks for its bar there, by the rule's own
// check (rule.h): its line as the other program saved it, the line before
// it as the repair left it (in got, its bar included).
bool wantsbar(const std::vector<unsigned char>& saved, std::vector<unsigned char>& got, size_t b) {
  const unsigned char bar = got[b];
  got[b] = saved[b];
  const bool wants = storecheck(got.data(), got.size(), 0, b, true) == 1;
  got[b] = bar;
  return wants;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: barsonly SAVED GOT\n");
    return 2;
  }
  std::vector<unsigned char> saved = slurp(argv[1]), got = slurp(argv[2]);
  if (saved.size() != got.size()) {
    printf("the lengths differ: %zu and %zu\n", saved.size(), got.size());
    return 1;
  }
  long long bars = 0;
  for (size_t b = 0; b < got.size(); b++) {
    if (got[b] == saved[b]) continue;
    if (got[b] != '|' || !wantsbar(saved, got, b)) {
      printf("byte %zu is 0x%02x where the saved listing has 0x%02x\n", b, got[b], saved[b]);
      return 1;
    }
    bars++;
  }
  printf("%lld bars, each where its line asks for it\n", bars);
  return 0;
}
