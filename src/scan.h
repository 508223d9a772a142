// The repair of a listing: in every line that begins with 32 or more spaces,
// the 32nd space becomes a bar. Bytes are never inserted or removed.
#ifndef KEZ_SCAN_H
#define KEZ_SCAN_H

#include <cstddef>
#include <cstdint>

#include "host.h"

constexpr int barcol = 32;      // the leading space that becomes the bar
constexpr int linestart = 0;    // scan state at the first byte of a line
constexpr int linedone = -1;    // scan state once a line needs nothing more
constexpr long listblockmax = 128 * 1024;  // bytes of a listing held at a time

// The rule a byte at a time. posi carries the line's state from one call to
// the next: linestart, 1 to 31 leading spaces seen, or linedone. Returns the
// state after the last byte.
int fixplain(unsigned char* buf, size_t n, int posi);

// The same result as fixplain, and where it wrote: first and last are the
// offsets of the first and last bar, or first == n when none was written.
int fixblock(unsigned char* buf, size_t n, int posi, size_t* first, size_t* last);

// Repairs an open listing in place, block by block through buf. Writes back
// only blocks that gained a bar, and of those only the span from the first
// bar to the last. False when a read or a write failed; the scan stops there.
bool fixlisting(hostfile f, unsigned char* buf, long bufsize);

#endif
