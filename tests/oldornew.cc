// Checks a listing caught part way through its repair: the same length as
// before, and every byte either as it was or as the repair leaves it.
//
//   oldornew OLD NEW GOT
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: oldornew OLD NEW GOT\n");
    return 2;
  }
  FILE* f[3];
  for (int i = 0; i < 3; i++)
    if ((f[i] = fopen(argv[i + 1], "rb")) == nullptr) {
      perror(argv[i + 1]);
      return 2;
    }
  const size_t blockmax = 1 << 20;
  std::vector<unsigned char> o(blockmax), n(blockmax), g(blockmax);
  long long off = 0, asold = 0, asnew = 0;
  for (;;) {
    size_t lo = fread(o.data(), 1, blockmax, f[0]);
    size_t ln = fread(n.data(), 1, blockmax, f[1]);
    size_t lg = fread(g.data(), 1, blockmax, f[2]);
    if (lo != ln || lo != lg) {
      printf("the lengths differ near byte %lld\n", off);
      return 1;
    }
    if (lo == 0) break;
    for (size_t i = 0; i < lo; i++) {
      if (g[i] != o[i] && g[i] != n[i]) {
        printf("byte %lld is neither old nor new\n", off + (long long)i);
        return 1;
      }
      if (o[i] != n[i]) (g[i] == o[i] ? asold : asnew)++;
    }
    off += (long long)lo;
  }
  printf("%lld bytes; of those the repair changes, %lld repaired and %lld not yet\n", off, asnew, asold);
  return 0;
}
