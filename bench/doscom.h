// What the DOS bench's .COM programs (dosfloor.com, doswalk.com) share:
// their start, which clears the bss, sets the stack and calls the program's
// own part (commain), then ends with code 0; and DOS's INT 21h. Included
// once a program.
#ifndef KEZ_BENCH_DOSCOM_H
#define KEZ_BENCH_DOSCOM_H

#include <cstdint>

// Each program's own part, called once the bss is clear and the stack set.
extern "C" void commain();

asm(R"(
    .section .text.start, "ax"
    .code16
    .globl _start
_start:
    cld
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb
    movw $_stacktop, %sp
    calll commain
    movw $0x4c00, %ax
    int $0x21
    .code16gcc
    .text
)");

namespace {

struct regs {
  uint16_t ax, bx, cx, dx;
  bool carry;
};

inline void int21(regs* r) {
  uint8_t carry;
  asm volatile("int $0x21\n\tsetc %4" : "+a"(r->ax), "+b"(r->bx), "+c"(r->cx), "+d"(r->dx), "=qm"(carry) : : "memory", "cc");
  r->carry = carry != 0;
}

inline uint16_t length(const char* s) {
  uint16_t n = 0;
  while (s[n]) n++;
  return n;
}

// n bytes of s to standard output.
inline void put(const char* s, uint16_t n) {
  regs r = {0x4000, 1, n, uint16_t(uintptr_t(s)), false};
  int21(&r);
}
inline void put(const char* s) { put(s, length(s)); }

}  // namespace

#endif
