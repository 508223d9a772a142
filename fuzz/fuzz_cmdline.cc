// The command line: arguments split at NUL bytes, each applied as a switch;
// the conference number, and which arguments are refused, held against strtoll.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cmdline.h"
#include "model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args(1);
  for (size_t i = 0; i < size && args.size() < 2000; i++) {
    if (data[i] == 0)
      args.emplace_back();
    else
      args.back() += char(data[i]);
  }
  static run_struct run;
  run = run_struct{};
  int32_t want = 0;
  for (std::string& a : args) {
    std::string arg = a;
    int16_t code = readswitch(&arg[0], &run);
    CHECK(strlen(run.pcbdat) < size_t(pathmax));
    // An argument that begins with "-" is refused. One that is a lone /c,
    // no other switch run together with it, is held against strtoll: it
    // is refused for no number, and sets the number strtoll reads, cut to
    // 32 bits. Arguments of several switches set what they set.
    const bool single = a.size() >= 2 && a[0] == '/' && (a[1] == 'c' || a[1] == 'C') && a.find('/', 1) == std::string::npos;
    if (!a.empty() && a[0] == '-') CHECK(code == exitrefused);
    if (single) {
      const char* s = a.c_str() + 2;
      char* end;
      errno = 0;
      long long v = strtoll(s, &end, 10);
      if (end != s) want = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
      CHECK((end == s) == (code == exitrefused));
    }
    CHECK(code == exitok || code == argignored || code == exitrefused ||
          (code == exitopen && arg.find("/p") != std::string::npos));
    CHECK(strlen(run.log) < size_t(pathmax));
    if (code != exitok && code != argignored) return 0;  // the run ends here
    if (!single) want = run.cnfnum;
    for (char c : arg) CHECK(!(c >= 'A' && c <= 'Z'));
    CHECK(run.cnfnum == want);
  }
  return 0;
}
