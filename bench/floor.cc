// The floors kez is measured against in bench/bench.sh: the least work
// each of its runs needs, and nothing else. No DOS paths, no checks of what
// a file is, no report, no care for another program at work on the file.
//
//   floor read FILE...      open, read in 128 KiB blocks, close, each file
//   floor read @LIST        the same, the files named one a line in LIST
//   floor repair FILE       read each block, find its bars, store them
//                           through a shared mapping of the pages that get
//                           one, set the file's time once
//   floor walk ROOT PCBOARD.DAT [/n] [/u]
//                           the walk of /a (/a /n, /a /u) over the board
//                           whose drive C: is the directory ROOT, making
//                           the calls its guarantees need and no more (below)
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>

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

// The walk's floor. Per run: PCBOARD.DAT read, and the conference file
// from its start (a text one has no header: its blocks are read as they
// come, 4 KiB at a time, as kez reads them). Per conference: its block's
// lines, its directory list opened, read once whole, and kept open while
// its listings are walked. Per listing: stat (no device is ever opened),
// open, fstat (a swap to a device is caught), the reads of its bytes, a
// block at a time to a short read, its record read again (one pread of
// 96 bytes) before it, one write of its progress line, close; and the
// case check of its name, its directory read for names that differ from
// it only in case, once a run for each directory (opendir, readdir,
// closedir, each name compared ignoring case); a listing is
// opened for writing, as the repair must, but for a look (/n). An upload
// listing (/u) is a listing without a record. A list is read in one call:
// a short read is its end. Names are taken as the board's files spell
// them, which the bench's boards keep on disk.
struct text_struct {
  int fd;
  char buf[4096];
  ssize_t n, at;
};

// The next line, its CR LF dropped; false at the end.
bool nextline(text_struct* t, std::string* line) {
  line->clear();
  for (;;) {
    if (t->at == t->n) {
      t->n = read(t->fd, t->buf, sizeof t->buf);
      t->at = 0;
      if (t->n <= 0) return !line->empty();
    }
    const char c = t->buf[t->at++];
    if (c == '\n') return true;
    if (c != '\r') *line += c;
  }
}

// C:\X\Y as ROOT/X/Y; trailing spaces dropped.
std::string hostof(const char* root, std::string dos) {
  while (!dos.empty() && dos.back() == ' ') dos.pop_back();
  std::string host = root;
  for (size_t k = dos.size() > 1 && dos[1] == ':' ? 2 : 0; k < dos.size(); k++) host += dos[k] == '\\' ? '/' : dos[k];
  return host;
}

// The case check: the listing's directory read once a run, each name in
// it held against the listing's.
void casecheck(const std::string& path) {
  static std::unordered_set<std::string> read;
  const size_t slash = path.rfind('/');
  const std::string dir = path.substr(0, slash), name = path.substr(slash + 1);
  if (!read.insert(dir).second) return;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) exit(1);
  int same = 0;
  while (struct dirent* e = readdir(d)) same += strcasecmp(e->d_name, name.c_str()) == 0;
  closedir(d);
  if (same != 1) exit(1);
}

void walklisting(const std::string& path, int list, off_t record, int ordinal, int mode) {
  casecheck(path);
  if (list >= 0) {
    unsigned char again[96];
    if (pread(list, again, sizeof again, record) != ssize_t(sizeof again)) exit(1);
  }
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) exit(1);
  int fd = open(path.c_str(), mode | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 || fstat(fd, &st) != 0) exit(1);
  char line[4200];
  const int n = snprintf(line, sizeof line, "#%3d  %s\n", ordinal, path.c_str());
  if (write(1, line, size_t(n)) != n) exit(1);
  for (off_t off = 0;; off += off_t(blockmax)) {
    ssize_t got = pread(fd, block, blockmax, off);
    if (got < ssize_t(blockmax)) break;
  }
  close(fd);
}

int walk(const char* root, const char* pcbdat, bool look, bool uploads) {
  const int mode = look ? O_RDONLY : O_RDWR;
  text_struct t{};
  std::string line, cnames;
  t.fd = open(pcbdat, O_RDONLY);
  for (int k = 1; k <= 31 && nextline(&t, &line); k++) cnames = line;
  close(t.fd);
  t = {};
  t.fd = open(hostof(root, cnames).c_str(), O_RDONLY);
  if (t.fd < 0) return 1;
  static unsigned char records[32767 * 96];
  for (;;) {
    std::string dirlst, up[2];
    int k = 1;
    for (; k <= 33 && nextline(&t, &line); k++) {
      if (k == 31) dirlst = line;
      if (k == 15) up[0] = line;
      if (k == 18) up[1] = line;
    }
    if (k <= 31) break;
    int list = open(hostof(root, dirlst).c_str(), O_RDONLY);
    if (list < 0) return 1;
    const ssize_t size = read(list, records, sizeof records);
    int ordinal = 1;
    for (ssize_t r = 0; r + 96 <= size; r += 96, ordinal++) {
      char name[31];
      memcpy(name, records + r, 30);
      name[30] = '\0';
      walklisting(hostof(root, name), list, off_t(r), ordinal, mode);
    }
    close(list);
    for (int u = 0; uploads && u < 2; u++)
      if (up[u].find_first_not_of(' ') != std::string::npos) walklisting(hostof(root, up[u]), -1, 0, ordinal++, mode);
  }
  close(t.fd);
  return 0;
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
  if (argc >= 4 && strcmp(argv[1], "walk") == 0) {
    bool look = false, uploads = false;
    for (int k = 4; k < argc; k++) {
      look = look || strcmp(argv[k], "/n") == 0;
      uploads = uploads || strcmp(argv[k], "/u") == 0;
    }
    return walk(argv[2], argv[3], look, uploads);
  }
  fprintf(stderr, "usage: floor read FILE... | floor read @LIST | floor repair FILE | floor walk ROOT PCBOARD.DAT [/n] [/u]\n");
  return 2;
}
