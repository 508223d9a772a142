// What the host layers of every system share.
#include "host.h"

hostfaults_struct hostfaults = {-1, -1, nullptr};

bool hostfaulted(long* left) {
  if (*left < 0) return false;
  if (*left == 0) return true;
  --*left;
  return false;
}
