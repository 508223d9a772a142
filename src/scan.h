// The repair of a listing, by the rule of rule.h, over blocks of bytes and
// over an open file. Bytes are never inserted or removed: a bar overwrites
// the 32nd space of a line.
#ifndef KEZ_SCAN_H
#define KEZ_SCAN_H

#include <cstddef>
#include <cstdint>

#include "host.h"
#include "rule.h"

// Bars a block of n bytes can gain at most: two bars are at least a line
// of 32 spaces and its CR apart, and the first may be at offset 0.
constexpr size_t barsmax(size_t n) { return n / (barcol + 1) + 1; }

// Where the scan stands between one block and the next: the board's reader,
// and a bar of a block before that the last block decided.
struct scan_struct {
  board_struct board;
  bool due;        // the last block decided a bar that stands in a block before it
  fileoff dueat;   // where
  uint16_t dueback;  // how far back its check reads, as for the bars of a block
};
void scanstart(scan_struct* s);

// For each bar, how far back from it the check before it is stored reads:
// to the CR before its line before, or to the file's start.
inline uint16_t readback(fileoff at, fileoff crbefore) { return uint16_t(at - crbefore); }

// The rule over a block of n bytes, the next of the listing, a byte at a
// time by the board's reader: the plain account that the fast scan is held
// against, and the scan of a listing that is not laid out as boards lay
// them out. Each bar goes into buf as it is found, its offset in the block
// to bars (room for barsmax(n), ascending), their count to *nbars, and to
// back where given the length that the check reads back (readback); a bar
// of a block before is told in s->due. show, where given, is told every
// event of the reader too (rule.h), in order.
void fixplain(unsigned char* buf, size_t n, scan_struct* s, uint32_t* bars, size_t* nbars, uint16_t* back = nullptr,
              const boardsink_struct* show = nullptr);

// The same result, fast for a listing laid out as boards lay them out (CR
// LF, no ^Z before its end): the lines of the block between its first CR
// and its last are searched for those that may need a bar, and each such
// line decided by the lines before it; the lines around them, and a block
// that holds an LF other than a CR LF's or a ^Z, go to the board's reader.
// The editor's line numbers are not kept.
void fixblock(unsigned char* buf, size_t n, scan_struct* s, uint32_t* bars, size_t* nbars, uint16_t* back = nullptr);

// A hole of a sparse listing, n NULs passed over unread: the state they
// leave. A NUL ends no line and starts none that needs a bar. (FAT has
// no holes: not on DOS.)
#ifndef KEZ_DOS
void fixhole(scan_struct* s, int64_t n);
#endif

// The listing's end: the line in progress ends there; a bar it waited for
// goes, told in s->due.
void fixend(scan_struct* s, const boardsink_struct* show = nullptr);

// How fixblock finds the lines that may need a bar. searchkind starts at
// searchbest(), the fastest this processor has; tests set each in turn.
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
constexpr int fixshow = 2;  // print each line that gets a bar, and each the reader tells of (showline)
constexpr int fixagain = 16;  // times told bits, with fixlook: read only until they are all found again

// What a listing's scan found.
struct fixed_struct {
  int64_t found;  // lines that need a bar (with fixlook: would get one)
  uint8_t told;   // what the board reads otherwise than an editor shows it (rule.h's told bits)
  bool crseen;    // the listing holds a CR
};

// Repairs an open listing in place, block by block through buf (with room
// for barsmax(bufsize) offsets in bars). Of a block that needs bars, only
// the bytes that become bars are written; a listing that needs none is
// never written. What it found goes to *got where given. False when a
// read or a write failed; the scan stops there.
bool fixlisting(hostfile f, unsigned char* buf, long bufsize, uint32_t* bars, int how = 0, fixed_struct* got = nullptr);

// Provided by the program, not the scan: prints one line for /l, "  line
// N", why it is shown where that is not a bar's (tag: " (no file above)"
// and the like), ": " and its text from at on (len bytes, its line end not
// among them), cut to fit showcols columns.
constexpr int showcols = 79;  // an 80-column screen, without wrapping
void showline(fileoff line, const char* tag, const unsigned char* text, size_t len);

#endif
