// dosfloor.com: a listing looked at or repaired the plain way, with none of
// kez's checks, for bench/dosbench.sh to set KEZ.EXE against:
//
//   DOSFLOOR FILE        a look: counts the lines that begin with 32 spaces,
//                        each block also searched for a ^Z, which would end
//                        the listing before them
//   DOSFLOOR FILE /W     a repair: writes the bar of each, a seek and a byte
//   DOSFLOOR FILE /R     the same, each bar after the read back KEZ.EXE makes
//                        before it: a seek and the same bytes read
//
// It reads 32 KiB at a time, moves to each line feed with REPNE SCASB and
// tests the 32 bytes after it with REPE SCASB. It keeps none of kez's
// guarantees (no look at what it reads back, no line before looked at, no
// line across the edge of a block), which made it a floor for KEZ.EXE's
// search of every line feed. KEZ.EXE now looks at one byte in 32 of a
// listing, and its look may take less time than this one: the floor's
// REPNE SCASB stays, as the plain program a sysop could write. A look must
// also know whether a ^Z stands before a line that gets a bar: the plain
// way is one more REPNE SCASB over every byte, for 1Ah.
#include <cstdint>

#include "doscom.h"

namespace {

constexpr uint16_t blockmax = 32 * 1024;
unsigned char block[blockmax];
// KEZ.EXE's read back before a bar (src/host.h): the bar, the 32 bytes
// before it, the line before of up to 80 bytes and its line feed, and 2
// bytes after the bar.
constexpr uint16_t readback = 1 + 31 + 1 + 80 + 1, readafter = 2;
unsigned char back[readback + readafter];

void putnumber(uint32_t v) {
  char digits[12];
  int n = sizeof digits - 1;
  digits[n] = '\0';
  do digits[--n] = char('0' + v % 10);
  while ((v /= 10) != 0);
  put(digits + n);
}

// The line feeds in the n bytes of block whose next 32 bytes are spaces:
// the offset of each one's bar (the 32nd space) goes to found(). Returns
// how many.
template <class F>
uint32_t scan(uint16_t n, F found) {
  uint32_t count = 0;
  const uint16_t start = uint16_t(uintptr_t(block));
  uint16_t di = start;
  uint16_t left = n;
  for (;;) {
    // REPNE SCASB: to the byte after the next line feed.
    asm volatile("repne scasb" : "+D"(di), "+c"(left) : "a"(uint8_t('\n')) : "cc", "memory");
    if (left < 32) return count;  // no line feed, or too near the end: the floor stops there
    uint16_t at = di, cx = 32;
    uint8_t zf;
    asm volatile("repe scasb\n\tsetz %2" : "+D"(at), "+c"(cx), "=q"(zf) : "a"(uint8_t(' ')) : "cc", "memory");
    if (zf && cx == 0) {
      found(uint16_t(di - start + 31));
      count++;
    }
  }
}

}  // namespace

void commain() {
  static char name[128];
  const unsigned char* tail;
  asm("" : "=r"(tail) : "0"(uintptr_t(0x80)));
  int len = tail[0], k = 0;
  const unsigned char* p = tail + 1;
  while (len > 0 && *p == ' ') p++, len--;
  while (len > 0 && *p != ' ' && *p != '\r' && k < 127) name[k++] = char(*p++), len--;
  name[k] = '\0';
  bool write = false, readfirst = false;
  while (len > 0) {
    if (p[0] == '/' && (p[1] == 'W' || p[1] == 'w')) write = true;
    if (p[0] == '/' && (p[1] == 'R' || p[1] == 'r')) write = readfirst = true;
    p++, len--;
  }
  regs open = {uint16_t(write ? 0x3d42 : 0x3d40), 0, 0, uint16_t(uintptr_t(name)), false};
  int21(&open);
  if (open.carry) {
    put("dosfloor: cannot open the listing\r\n");
    return;
  }
  const uint16_t f = open.ax;
  uint32_t off = 0, bars = 0;
  bool ctrlz = false;  // a ^Z met: the bars counted after it are the board's no more
  for (;;) {
    regs rd = {0x3f00, f, blockmax, uint16_t(uintptr_t(block)), false};
    int21(&rd);
    if (rd.carry || rd.ax == 0) break;
    const uint16_t got = rd.ax;
    const uint32_t base = off;
    if (!write) {
      uint16_t di = uint16_t(uintptr_t(block)), left = got;
      asm volatile("repne scasb" : "+D"(di), "+c"(left) : "a"(uint8_t(0x1a)) : "cc", "memory");
      if (left != 0) ctrlz = true;
    }
    bars += scan(got, [&](uint16_t at) {
      if (!write) return;
      uint32_t where = base + at;
      if (readfirst) {
        const uint32_t from = where > readback - 1 ? where - (readback - 1) : 0;
        regs bk = {0x4200, f, uint16_t(from >> 16), uint16_t(from), false};
        int21(&bk);
        regs rb = {0x3f00, f, uint16_t(where - from + 1 + readafter), uint16_t(uintptr_t(back)), false};
        int21(&rb);
      }
      regs sk = {0x4200, f, uint16_t(where >> 16), uint16_t(where), false};
      int21(&sk);
      regs wr = {0x4000, f, 1, uint16_t(uintptr_t("|")), false};
      int21(&wr);
    });
    off += got;
    if (write) {
      regs sk = {0x4200, f, uint16_t(off >> 16), uint16_t(off), false};
      int21(&sk);
    }
    if (got < blockmax) break;
  }
  regs cl = {0x3e00, f, 0, 0, false};
  int21(&cl);
  putnumber(bars);
  put(write ? " bars written\r\n" : ctrlz ? " lines need a bar, a ^Z among them\r\n" : " lines need a bar\r\n");
}
