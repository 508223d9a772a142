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

// A byte outside the data segment, at seg:off (the PSP, the BIOS's data).
inline uint8_t dosfarget(uint16_t seg, uint32_t off) {
  uint8_t v;
  asm volatile("pushw %%fs\n\tmovw %1, %%fs\n\tmovb %%fs:(%2), %0\n\tpopw %%fs" : "=q"(v) : "r"(seg), "r"(off) : "memory");
  return v;
}
inline void dosfarput(uint16_t seg, uint32_t off, uint8_t v) {
  asm volatile("pushw %%fs\n\tmovw %0, %%fs\n\tmovb %2, %%fs:(%1)\n\tpopw %%fs" : : "r"(seg), "r"(off), "q"(v) : "memory");
}

// The command tail as DOS handed it over (PSP offset 80h): its count byte,
// then the characters and a CR.
extern "C" unsigned char dostail[];

// The INT 24h handler's retries for the DOS call under way: 0 before each.
extern "C" volatile uint8_t dosretries;

// Set by the runtime's INT 23h handler at a Ctrl-C or Ctrl-Break; the host
// layer ends the run at its next file call.
extern "C" volatile uint8_t dosbreak;

// Writes every buffer DOS holds to its disk and empties them (INT 21h
// function 0Dh). DOS writes what a file leaves there when it needs the
// buffer, under whatever critical-error handler is in force then: after the
// program's end, the shell's, which asks at the console. False when a write
// failed (the runtime's INT 24h handler answered Fail).
bool dosflush();

// The BIOS's count of timer ticks since midnight (0040:006Ch), about 18.2 a
// second; it wraps to 0 at midnight, after 0x1800B0.
inline uint32_t dosticks() {
  uint32_t t;
  asm volatile("pushw %%fs\n\tpushw $0x40\n\tpopw %%fs\n\tmovl %%fs:0x6c, %0\n\tpopw %%fs" : "=r"(t));
  return t;
}
constexpr uint32_t dosticksaday = 0x1800b0;

// The timer chip's channel 0 as it counts down, latched (port 43h) and read
// (port 40h). It runs on whatever a resident program does with the timer's
// interrupt, and goes back up to its top once a tick, twice where the BIOS
// runs it as a square wave.
inline uint16_t dostimerchip() {
  uint16_t v;
  asm volatile("pushfw\n\tcli\n\txorb %%al, %%al\n\toutb %%al, $0x43\n\tinb $0x40, %%al\n\tmovb %%al, %%ah\n\t"
               "inb $0x40, %%al\n\tpopfw\n\txchgb %%al, %%ah"
               : "=a"(v));
  return v;
}

// Gives the rest of this time slice to the other programs, under a
// multitasker that offers it (INT 2Fh AX=1680h); elsewhere nothing happens.
inline void dosidle() {
  uint16_t ax = 0x1680;
  asm volatile("int $0x2f" : "+a"(ax) : : "memory", "cc");
}

#endif
