// What the DOS build's runtime and host layer share: calls into DOS and the
// BIOS, and the program's memory as the start-up code sets it up.
#ifndef KEZ_DOS_DOS_H
#define KEZ_DOS_DOS_H

#include <cstdint>

// The registers of a software interrupt, in and out. Pointers into the data
// segment pass as their 16-bit offsets: DS and ES are that segment.
struct dosregs_struct {
  uint16_t ax, bx, cx, dx, si, di;
  bool carry;  // DOS sets it to report an error, with the error code in ax
};

void intdos(dosregs_struct* r);   // INT 21h
void intbios(dosregs_struct* r);  // INT 10h, the video BIOS

inline uint16_t dospointer(const void* p) { return uint16_t(uintptr_t(p)); }

#endif
