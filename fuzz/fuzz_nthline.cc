// The line-counting readers of the configuration files: the wanted line from
// the first two bytes, the file from the rest.
#include <cstring>

#include "config.h"
#include "model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  int64_t wanted = (data[0] | data[1] << 8) % 700;
  dostext_struct f;
  dosattach(&f, memfile(data + 2, size - 2));
  char out[pathmax];
  memset(out, 'X', sizeof out);
  bool got = readnthline(&f, wanted, out);

  dosmodel m(data + 2, size - 2);
  std::string line;
  bool want = wanted >= 1;
  for (int64_t i = 0; want && i < wanted; i++) want = m.gets(pathmax, &line);
  CHECK(got == want);
  if (!got) return 0;
  if (!line.empty() && line.back() == '\n') line.pop_back();
  line = line.c_str();  // a NUL ends the path
  for (char& c : line)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  CHECK(strlen(out) < size_t(pathmax) && line == out);
  return 0;
}
