// The floors kez is measured against in bench/bench.sh: the least work
// each of its runs needs, and nothing else. No DOS paths, no checks of what
// a file is, no report, no care for another program at work on the file.
//
//   floor read FILE...      open, read in 128 KiB blocks, close, each file
//   floor read @LIST        the same, the files named one a line in LIST
//   floor repair FILE       read each block, find its bars, store them
//                           through a shared mapping of the pages that get
//                           one, set the file's time once
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t blockmax = 128 * 1024;  // kez's block on this host
constexpr size_t pagesize = 4096;
constexpr int populatewrite = 23;  // MADV_POPULATE_WRITE
alignas(pagesize) unsigned char block[blockmax];

bool readall(const char* path) {
  int fd = open(path, O_RDONLY);
  if (fd < 0) return false;
  while (read(fd, block, blockmax) > 0) {
  }
  close(fd);
  return true;
}

// The bars of one block: after each line feed, 32 spaces. A line cut by the
// block's end is left to a real scan: the listings made for the benchmark
// have none that need a bar there often enough to matter.
size_t findbars(const unsigned char* p, size_t n, bool first, uint32_t* bars) {
  static const unsigned char spaces[32] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                           ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                           ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  size_t nb = 0;
  if (first && n >= 32 && memcmp(p, spaces, 32) == 0) bars[nb++] = 31;
  for (const unsigned char* q = p; (q = static_cast<const unsigned char*>(memchr(q, '\n', size_t(p + n - q))));) {
    q++;
    if (size_t(p + n - q) >= 32 && memcmp(q, spaces, 32) == 0) bars[nb++] = uint32_t(q - p + 31);
  }
  return nb;
}

bool repair(const char* path) {
  int fd = open(path, O_RDWR);
  if (fd < 0) return false;
  static uint32_t bars[blockmax / 33 + 1];
  bool stored = false;
  for (off_t off = 0;; off += off_t(blockmax)) {
    ssize_t got = pread(fd, block, blockmax, off);
    if (got <= 0) break;
    size_t n = findbars(block, size_t(got), off == 0, bars);
    if (n > 0) {
      void* m = mmap(nullptr, size_t(got), PROT_READ | PROT_WRITE, MAP_SHARED, fd, off);
      if (m == MAP_FAILED) return false;
      auto* w = static_cast<unsigned char*>(m);
      // One call for each run of pages with bars.
      size_t firstpage = bars[0] / pagesize, lastpage = firstpage;
      for (size_t k = 1; k <= n; k++) {
        size_t pg = k < n ? bars[k] / pagesize : SIZE_MAX;
        if (pg <= lastpage + 1) {
          lastpage = pg;
          continue;
        }
        madvise(w + firstpage * pagesize, (lastpage - firstpage + 1) * pagesize, populatewrite);
        firstpage = lastpage = pg;
      }
      for (size_t k = 0; k < n; k++) w[bars[k]] = '|';
      munmap(m, size_t(got));
      stored = true;
    }
    if (size_t(got) < blockmax) break;
  }
  if (stored) futimens(fd, nullptr);
  close(fd);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "read") == 0 && argv[2][0] == '@') {
    FILE* list = fopen(argv[2] + 1, "r");
    if (list == nullptr) return 1;
    static char line[4096];
    while (fgets(line, sizeof line, list)) {
      line[strcspn(line, "\n")] = '\0';
      if (!readall(line)) return 1;
    }
    fclose(list);
    return 0;
  }
  if (argc >= 3 && strcmp(argv[1], "read") == 0) {
    for (int i = 2; i < argc; i++)
      if (!readall(argv[i])) return 1;
    return 0;
  }
  if (argc == 3 && strcmp(argv[1], "repair") == 0) return repair(argv[2]) ? 0 : 1;
  fprintf(stderr, "usage: floor read FILE... | floor read @LIST | floor repair FILE\n");
  return 2;
}
