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

// Bars a block of n bytes can gain at most: two bars are at least a line
// of 32 spaces and its line feed apart, and the first may be at offset 0.
constexpr size_t barsmax(size_t n) { return n / (barcol + 1) + 1; }

// Where the scan stands between one block and the next: in the line the
// last block ended in.
struct scan_struct {
  int posi;         // linestart, 1 to 31 leading spaces seen, or linedone
  bool afterblank;  // the line before it is blank, or there is none: it gets no bar
  bool blank;       // its bytes so far are spaces, tabs and CRs, and it got no bar
};
// At a listing's first byte: its first line has no line before it.
constexpr scan_struct scanstart = {linestart, true, true};

// The rule a byte at a time: a line that begins with 32 spaces gets a bar
// over the 32nd unless the line before it, as the repair leaves it, is
// blank. s carries the state from one call to the next.
void fixplain(unsigned char* buf, size_t n, scan_struct* s);

// The same result as fixplain, and where it wrote: the offsets of the bars,
// in ascending order, go to bars (room for barsmax(n)), their count to
// *nbars.
void fixblock(unsigned char* buf, size_t n, scan_struct* s, uint32_t* bars, size_t* nbars);

// How fixblock finds the next line that may need a bar. searchkind starts
// at searchbest(), the fastest this processor has; tests set each in turn.
constexpr int searchplain = 0;  // memchr, on any processor
constexpr int searchsse2 = 1;
constexpr int searchavx2 = 2;
int searchbest();
extern int searchkind;

// Repairs an open listing in place, block by block through buf (with room
// for barsmax(bufsize) offsets in bars). Of a block that needs bars, only
// the bytes that become bars are written; a listing that needs none is
// never written. With look, nothing is written at all: the file may be open
// for reading only. found, where given, receives the count of lines that
// needed a bar. With show, each of those lines is printed as it is found,
// "  line N: " and its text from the bar on. False when a read or a write
// failed; the scan stops there.
bool fixlisting(hostfile f, unsigned char* buf, long bufsize, uint32_t* bars, bool look = false,
                int64_t* found = nullptr, bool show = false);

// Provided by the program, not the scan: prints one line that gets a bar,
// for /l, as "  line N: " and its text from the bar on (len bytes, its line
// end not among them), cut to fit showcols columns.
constexpr int showcols = 79;  // an 80-column screen, without wrapping
void showline(int64_t line, const unsigned char* text, size_t len);

#endif
