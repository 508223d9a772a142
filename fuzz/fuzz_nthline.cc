// The wanted line of a configuration file, counted in whole lines, against
// the model.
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
  const int got = readnthline(&f, wanted, out);

  dosmodel m(data + 2, size - 2);
  std::string line;
  bool there = wanted >= 1;
  for (int64_t i = 0; there && i < wanted; i++) there = m.getline(&line);
  if (!there) {
    CHECK(got == nthended);
    return 0;
  }
  size_t text = line.size();
  while (text > 0 && line[text - 1] == ' ') text--;
  if (text > size_t(pathmax - 1)) {
    CHECK(got == nthlong);
    return 0;
  }
  CHECK(got == nthread);
  line = line.substr(0, text).c_str();  // a NUL ends the path
  for (char& c : line)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  while (!line.empty() && line.back() == ' ') line.pop_back();
  CHECK(strlen(out) < size_t(pathmax) && line == out);
  return 0;
}
