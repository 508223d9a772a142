// The repair of a listing, by the rule of rule.h: a line that begins with
// 32 spaces gets its bar back over the 32nd where the line before it is one
// of a file's lines, unless a bar follows its leading spaces already. Bytes
// are never inserted or removed.
#ifndef KEZ_SCAN_H
#define KEZ_SCAN_H

#include <cstddef>
#include <cstdint>

#include "host.h"
#include "rule.h"

constexpr int linestart = 0;    // the leading-space count at a line's first byte
constexpr int linedone = -1;    // the count once the line holds a byte other than a space

// Bars a block of n bytes can gain at most: two bars are at least a line
// of 32 spaces and its line feed apart, and the first may be at offset 0.
constexpr size_t barsmax(size_t n) { return n / (barcol + 1) + 1; }

// Where the scan stands between one block and the next: in the line the
// last block ended in, the line in progress, as far as it went.
struct scan_struct {
  bool infile;   // the line before it is one of a file's lines
  int posi;      // its leading spaces while it holds nothing else: linestart to barcol (32 or more), else linedone
  uint32_t len;  // its bytes so far, UINT32_MAX at most
  bool bar;      // a bar stands in it, its first byte a space
  // Its 32 leading spaces run to a block's end after a file's line: its
  // bar is due unless the first byte after its leading spaces, in a block
  // still to come, is a bar.
  bool pending;
  uint32_t pendingat;  // where that bar goes, in the block it arose in: earlier for a block before that
  bool due;            // the last block decided a pending bar of a block before it: it is due
  uint32_t linebefore;  // the length of the line before it, UINT32_MAX at most
  unsigned char head[headmax];  // its first bytes
};
constexpr uint32_t earlier = UINT32_MAX;
// At a listing's first byte: its first line has no line before it.
constexpr scan_struct scanstart = {false, linestart, 0, false, false, 0, false, 0, {}};

// The rule a byte at a time, the plain account that the fast scan is held
// against. s carries the state from one call to the next. With stray, each
// line whose leading spaces are followed by a bar where no file is above
// it is told, by the offset of that bar.
void fixplain(unsigned char* buf, size_t n, scan_struct* s, void (*stray)(size_t at, void* ctx) = nullptr,
              void* ctx = nullptr);

// The same result as fixplain, and where it wrote: the offsets of the bars,
// in ascending order, go to bars (room for barsmax(n)), their count to
// *nbars; where lines is given, the length of the line before each bar's
// line to lines (UINT16_MAX at most), which the host's check at the store
// reads back.
void fixblock(unsigned char* buf, size_t n, scan_struct* s, uint32_t* bars, size_t* nbars, uint16_t* lines = nullptr);

// A hole of a sparse listing, n NULs passed over unread: the state they
// leave.
void fixhole(scan_struct* s, int64_t n);

// How fixblock finds the next line that may need a bar. searchkind starts
// at searchbest(), the fastest this processor has; tests set each in turn.
constexpr int searchplain = 0;  // memchr, on any processor
constexpr int searchskip = 1;   // a byte in 32 looked at, on any processor: kez.exe's
constexpr int searchsse2 = 2;
constexpr int searchavx2 = 3;
int searchbest();
// The last of the searches to try: every one up to it runs here.
inline int searchlast() { return searchbest() > searchskip ? searchbest() : searchskip; }
extern int searchkind;

// What fixlisting does besides repairing.
constexpr int fixlook = 1;  // write nothing: the file may be open for reading only
constexpr int fixshow = 2;  // print each line that gets a bar, and each bar where no file is (showline)

// Repairs an open listing in place, block by block through buf (with room
// for barsmax(bufsize) offsets in bars). Of a block that needs bars, only
// the bytes that become bars are written; a listing that needs none is
// never written. found, where given, receives the count of lines that
// needed a bar. False when a read or a write failed; the scan stops there.
bool fixlisting(hostfile f, unsigned char* buf, long bufsize, uint32_t* bars, int how = 0, int64_t* found = nullptr);

// Provided by the program, not the scan: prints one line for /l, "  line
// N: " and its text from the bar on (len bytes, its line end not among
// them), cut to fit showcols columns; stray: a bar that stands after the
// line's leading spaces where the board sees no file, left as it is.
constexpr int showcols = 79;  // an 80-column screen, without wrapping
void showline(int64_t line, const unsigned char* text, size_t len, bool stray);

#endif
