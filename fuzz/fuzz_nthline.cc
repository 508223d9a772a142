// The wanted line of a configuration file, counted as the board counts its
// lines, against the model, and the name kept from it.
#include <cstring>

#include "conffile.h"
#include "config.h"
#include "model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  int64_t wanted = (data[0] | data[1] << 8) % 700;
  const int width = data[2] % 40;
  dostext_struct f;
  dosattach(&f, memfile(data + 3, size - 3));
  char out[pathmax];
  memset(out, 'X', sizeof out);
  int64_t got, text;
  const bool read = readnthline(&f, wanted, out, &got, &text);

  dosmodel m(data + 3, size - 3);
  std::string line;
  int64_t lines = 0;
  while (lines < wanted && m.getline(&line)) lines++;
  CHECK(got == lines);
  CHECK(read == (wanted >= 1 && lines == wanted));
  if (!read) return 0;
  CHECK(memcmp(out, line.c_str(), strlen(out) + 1) == 0 || line.size() > size_t(pathmax - 1));
  line = line.c_str();  // a NUL ends the text
  std::string trimmed = line;
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
  CHECK(text == int64_t(trimmed.size()));
  keepname(out, width, out);
  line = line.substr(0, size_t(width));
  while (!line.empty() && line.back() == ' ') line.pop_back();
  for (char& c : line)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  CHECK(line == out);
  return 0;
}
