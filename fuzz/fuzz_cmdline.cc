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
    // A refused argument: one that begins with "-", or a /c in which
    // strtoll finds no number.
    bool refused = !a.empty() && a[0] == '-';
    if (!refused && arg.compare(0, 2, "/c") == 0) {
      const char* s = arg.c_str() + 2;
      char* end;
      errno = 0;
      long long v = strtoll(s, &end, 10);
      if (end != s) want = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
      refused = end == s;
    }
    CHECK(refused == (code == exitrefused));
    CHECK(code == exitok || code == argignored || code == exitrefused ||
          (code == exitopen && arg.compare(0, 2, "/p") == 0));
    // An argument passed over is no switch: no slash, a bare slash, or a
    // letter that is neither /c, /p nor one of the lone switches standing alone.
    const bool isswitch = arg.size() >= 2 && arg[0] == '/' &&
                          (arg[1] == 'c' || arg[1] == 'p' ||
                           (arg.size() == 2 && std::string("anul").find(arg[1]) != std::string::npos));
    CHECK((code == argignored) == (!refused && !isswitch));
    if (code != exitok && code != argignored) return 0;  // the run ends here
    for (char c : arg) CHECK(!(c >= 'A' && c <= 'Z'));
    CHECK(run.cnfnum == want);
  }
  return 0;
}
