// The DOS build's runtime: the start-up code, the C library functions kez
// uses, standard output with CR LF line ends, and the 64-bit division the
// compiler calls on a 32-bit processor.
//
// kez.exe runs in real mode on a 386 or later, its code compiled for 32-bit
// registers with 16-bit segments. The code has a segment of its own; the data,
// the bss and the stack share the next one (DS = ES = SS), so every data
// pointer is an offset below 64 KiB, which the link checks.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dos.h"
#include "host.h"

int main(int argc, char** argv);
extern "C" [[noreturn]] void dosmain();

constexpr int tailmax = 128;  // the command tail at PSP offset 80h: its length byte, 126 characters and CR
extern "C" {
unsigned char dostail[tailmax];  // filled by the start-up code, after the bss is cleared
uint16_t dospsp;
}

// _start: DOS enters with DS = ES = the PSP, CS = the code segment, and
// SS:SP, from the MZ header, at the top of the output buffer: initialized
// data, so inside the image DOS has loaded, whatever memory it gave beyond.
// The data segment follows the code; without the part of it the program
// uses (dataparas in dos.ld: the data, the bss and the stack) below the end
// of the memory DOS gave us, the program says so and ends with ErrorLevel 8
// (DOS's own "insufficient memory"), before it touches a byte past the
// image. The figure in its message is the one the link computes.
//
// Then the handlers of INT 23h (Ctrl-C, Ctrl-Break) and INT 24h (critical
// errors) are set; DOS puts back the parent's when the program ends.
asm(R"(
    .section .text.start, "ax"
    .code16
    .globl _start
_start:
    movw %cs, %ax
    addw $_codeparas, %ax
    movw 2, %bx
    subw %ax, %bx
    cmpw $_dataparas, %bx
    jae 1f
    pushw %cs
    popw %ds
    movw $nomemory, %dx
    movb $0x09, %ah
    int $0x21
    movw $0x4c08, %ax
    int $0x21
1:  movw %ds, %bp
    movw %ax, %cs:dataseg
    cli
    movw %ax, %ss
    movl $_stacktop, %esp
    sti
    movw %ax, %es
    cld
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorw %ax, %ax
    rep stosb
    movw $0x80, %si
    movw $dostail, %di
    movw $128, %cx
    rep movsb
    movw %es, %ax
    movw %ax, %ds
    movw %bp, dospsp
    pushw %cs
    popw %ds
    movw $int23, %dx
    movw $0x2523, %ax
    int $0x21
    movw $int24, %dx
    movw $0x2524, %ax
    int $0x21
    movw %es, %ax
    movw %ax, %ds
    xorl %ebp, %ebp
    calll dosmain

dataseg:
    .word 0

# Ctrl-C or Ctrl-Break: noted, and the DOS call goes on (an IRET makes DOS
# restart it); the host layer ends the run at its next file call.
int23:
    pushw %ds
    movw %cs:dataseg, %ds
    movb $1, dosbreak
    popw %ds
    iret

# A critical error: AH holds what the answer may be (bit 3 Fail, bit 4
# Retry). Retry, up to 3 times for one DOS call, then Fail, so the call
# reports an error and the run its code; never Abort, which would end the
# program with ErrorLevel 0, and never a prompt. Where Fail is not allowed
# (DOS before 3.0, and a few calls of later ones), the handler returns to the
# program itself, as DOS documents it: the registers DOS saved are taken back
# and the call returns with the carry set and error 83, "fail on INT 24".
# Either way the failure is noted in dosfailed, for the calls that report
# none of their own (a disk reset).
int24:
    pushw %ds
    movw %cs:dataseg, %ds
    testb $0x10, %ah
    jz 2f
    cmpb $3, dosretries
    jae 2f
    incb dosretries
    movb $1, %al
    popw %ds
    iret
2:  movb $1, dosfailed
    popw %ds
    testb $0x08, %ah
    jz 3f
    movb $3, %al
    iret
3:  addw $6, %sp
    popw %ax
    popw %bx
    popw %cx
    popw %dx
    popw %si
    popw %di
    popw %bp
    popw %ds
    popw %es
    pushw %bp
    movw %sp, %bp
    orb $1, 6(%bp)
    popw %bp
    movw $83, %ax
    iret

nomemory:
    .ascii "Not enough memory for KEZ.EXE: it needs "
    .byte _memtens, _memones
    .ascii " KiB.\r\n$"
    .code16gcc
    .text
)");

extern "C" {
volatile uint8_t dosbreak;    // set by the INT 23h handler
volatile uint8_t dosretries;  // the INT 24h handler's retries for the DOS call under way
volatile uint8_t dosfailed;
}

void intdos(dosregs_struct* r) {
  uint8_t carry;
  dosretries = 0;
  asm volatile("int $0x21\n\tsetc %6"
               : "+a"(r->ax), "+b"(r->bx), "+c"(r->cx), "+d"(r->dx), "+S"(r->si), "+D"(r->di), "=qm"(carry)
               :
               : "memory", "cc");
  r->carry = carry != 0;
}

bool dosflush() {
  dosfailed = 0;
  dosregs_struct r = {0x0d00, 0, 0, 0, 0, 0, false};
  intdos(&r);
  return dosfailed == 0;
}

void intbios(dosregs_struct* r) {
  asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"  // some BIOSes lose BP on a scroll
               : "+a"(r->ax), "+b"(r->bx), "+c"(r->cx), "+d"(r->dx), "+S"(r->si), "+D"(r->di)
               :
               : "memory", "cc");
  r->carry = false;
}

// Standard output, through DOS handle 1, a block at a time.

struct FILE {
  int n;
  char buf[512];
};
// Initialized data, so in the program's image: until the memory check has
// passed, the start-up code's stack is the top of its buffer (dos.ld), and
// nothing has been written to the buffer yet.
__attribute__((section(".startstack"))) static FILE out = {0, {}};
FILE* const stdout = &out;

int fflush(FILE* f) {
  // A write of 0 bytes would truncate a redirected file: none is made.
  if (f->n > 0) {
    dosregs_struct r = {0x4000, 1, uint16_t(f->n), dospointer(f->buf), 0, 0, false};
    intdos(&r);
  }
  f->n = 0;
  return 0;
}

// No caller looks at what fputs returns: 0 stands for it. One loop, no
// call a byte: the walk's progress lines are a share of a night's time.
int fputs(const char* s, FILE*) {
  for (; *s != '\0'; s++) {
    if (out.n >= int(sizeof out.buf) - 1) fflush(&out);  // room for a CR and its LF
    if (*s == '\n') out.buf[out.n++] = '\r';
    out.buf[out.n++] = *s;
  }
  return 0;
}

// What kez.exe still holds at its end is closed here, under its own INT 24h
// handler: a listing whose close failed, and every file a Ctrl-C left open.
// DOS would close them itself, but only after it has put the parent's
// handler back, and the shell's asks at the console when that close meets a
// disk that has gone. A handle whose close fails again is taken out of the
// handle table, so that DOS does not try it once more, and what the closes
// left in DOS's buffers is written (dosflush) while kez.exe's handler still
// answers. The table's size is at PSP offset 32h and where it lies at 34h (DOS
// 3.0 and later); its first handles are the parent's standard ones.
constexpr uint8_t dosfreehandle = 0xff;
constexpr uint16_t dosstdhandles = 5;  // input, output, error, AUX and PRN
static bool doshandletable;          // set once DOS is known to be 3.0 or later

static void closeleft() {
  if (!doshandletable) return;
  bool closed = false;
  uint16_t count = uint16_t(dosfarget(dospsp, 0x32) | dosfarget(dospsp, 0x33) << 8);
  uint16_t off = uint16_t(dosfarget(dospsp, 0x34) | dosfarget(dospsp, 0x35) << 8);
  uint16_t seg = uint16_t(dosfarget(dospsp, 0x36) | dosfarget(dospsp, 0x37) << 8);
  for (uint16_t h = dosstdhandles; h < count; h++) {
    if (dosfarget(seg, uint32_t(off) + h) == dosfreehandle) continue;
    dosregs_struct r = {0x3e00, h, 0, 0, 0, 0, false};
    intdos(&r);
    dosfarput(seg, uint32_t(off) + h, dosfreehandle);
    closed = true;
  }
  if (closed) dosflush();
}

void exit(int status) {
  fflush(&out);
  closeleft();
  dosregs_struct r = {uint16_t(0x4c00 | (status & 0xff)), 0, 0, 0, 0, 0, false};
  intdos(&r);
  for (;;) {
  }
}

// The string functions.

// memcpy and memset move doublewords, then the bytes left: a 386 takes as
// long for 4 bytes as for one.
void* memcpy(void* d, const void* s, size_t n) {
  void* dp = d;
  const void* sp = s;
  size_t words = n / 4;
  asm volatile("rep movsl\n\tmovl %3, %%ecx\n\trep movsb"
               : "+D"(dp), "+S"(sp), "+c"(words)
               : "r"(n % 4)
               : "memory");
  return d;
}

void* memmove(void* d, const void* s, size_t n) {
  auto* dp = static_cast<unsigned char*>(d);
  auto* sp = static_cast<const unsigned char*>(s);
  if (dp <= sp) return memcpy(d, s, n);
  while (n--) dp[n] = sp[n];
  return d;
}

void* memset(void* d, int c, size_t n) {
  void* dp = d;
  size_t words = n / 4;
  uint32_t v = uint32_t(static_cast<unsigned char>(c)) * 0x01010101u;
  asm volatile("rep stosl\n\tmovl %3, %%ecx\n\trep stosb" : "+D"(dp), "+c"(words), "+a"(v) : "r"(n % 4) : "memory");
  return d;
}

// memcmp, memchr and memrchr are the string instructions a 386 runs at a few clocks
// a byte, REPE CMPSB and REPNE SCASB: the scan of a listing is made of
// them. ES is the data segment, and the direction flag clear, throughout.
int memcmp(const void* a, const void* b, size_t n) {
  if (n == 0) return 0;
  const void* p = a;
  const void* q = b;
  uint8_t differ;
  asm volatile("repe cmpsb\n\tsetne %3" : "+S"(p), "+D"(q), "+c"(n), "=q"(differ) : : "cc", "memory");
  if (!differ) return 0;
  const unsigned char x = static_cast<const unsigned char*>(p)[-1], y = static_cast<const unsigned char*>(q)[-1];
  return x < y ? -1 : 1;
}

void* memchr(const void* s, int c, size_t n) {
  if (n == 0) return nullptr;
  const void* p = s;
  uint8_t found;
  asm volatile("repne scasb\n\tsete %2" : "+D"(p), "+c"(n), "=q"(found) : "a"(uint8_t(c)) : "cc", "memory");
  return found ? const_cast<unsigned char*>(static_cast<const unsigned char*>(p) - 1) : nullptr;
}

// The environment DOS gave the program: at the segment its PSP names at
// 2Ch, strings NAME=value, each NUL-ended, an empty one after the last.
// Names are matched as they stand (COMMAND.COM writes them in capitals).
char* getenv(const char* name) {
  static char value[129];  // one more than a path holds: a value that long is told apart from one cut short
  const uint16_t seg = uint16_t(dosfarget(dospsp, 0x2c) | dosfarget(dospsp, 0x2d) << 8);
  constexpr uint32_t envmax = 32768;  // what DOS gives an environment at the most
  for (uint32_t at = 0; seg != 0 && at < envmax && dosfarget(seg, at) != 0;) {
    uint32_t k = 0;
    while (name[k] != '\0' && dosfarget(seg, at + k) == static_cast<unsigned char>(name[k])) k++;
    const bool match = name[k] == '\0' && dosfarget(seg, at + k) == '=';
    if (match) {
      uint32_t n = 0;
      for (at += k + 1; n < sizeof value - 1 && at < envmax && dosfarget(seg, at) != 0; at++) value[n++] = char(dosfarget(seg, at));
      value[n] = '\0';
      return value;
    }
    while (at < envmax && dosfarget(seg, at) != 0) at++;
    at++;
  }
  return nullptr;
}

// REPNE SCASB backwards, with the direction flag set for it alone.
void* memrchr(const void* s, int c, size_t n) {
  if (n == 0) return nullptr;
  const unsigned char* p = static_cast<const unsigned char*>(s) + n - 1;
  uint8_t found;
  asm volatile("std\n\trepne scasb\n\tcld\n\tsete %2" : "+D"(p), "+c"(n), "=q"(found) : "a"(uint8_t(c)) : "cc", "memory");
  return found ? const_cast<unsigned char*>(p + 1) : nullptr;
}

size_t strlen(const char* s) {
  size_t n = 0;
  while (s[n]) n++;
  return n;
}

char* strcpy(char* d, const char* s) {
  char* r = d;
  while ((*d++ = *s++) != '\0') {
  }
  return r;
}

int strcmp(const char* a, const char* b) {
  for (; *a && *a == *b; a++, b++) {
  }
  return static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
}

// 64-bit division, which a 32-bit processor does not have: shift and
// subtract, a bit at a time.
extern "C" {
uint64_t __udivmoddi4(uint64_t n, uint64_t d, uint64_t* rem) {
  uint64_t q = 0, r = 0;
  for (int i = 63; i >= 0; i--) {
    r = r << 1 | ((n >> i) & 1);
    if (r >= d) {
      r -= d;
      q |= uint64_t(1) << i;
    }
  }
  if (rem) *rem = r;
  return q;
}
uint64_t __udivdi3(uint64_t n, uint64_t d) { return __udivmoddi4(n, d, nullptr); }
uint64_t __umoddi3(uint64_t n, uint64_t d) {
  uint64_t r;
  __udivmoddi4(n, d, &r);
  return r;
}
int64_t __divmoddi4(int64_t n, int64_t d, int64_t* rem) {
  uint64_t un = n < 0 ? 0 - uint64_t(n) : uint64_t(n);
  uint64_t ud = d < 0 ? 0 - uint64_t(d) : uint64_t(d);
  uint64_t ur;
  uint64_t uq = __udivmoddi4(un, ud, &ur);
  if (rem) *rem = n < 0 ? int64_t(0 - ur) : int64_t(ur);
  return (n < 0) != (d < 0) ? int64_t(0 - uq) : int64_t(uq);
}
int64_t __divdi3(int64_t n, int64_t d) { return __divmoddi4(n, d, nullptr); }
// 64-bit shifts, which Clang calls for when it builds for the least code:
// on the two halves, so that none of them is a 64-bit shift itself.
union halves {
  uint64_t whole;
  uint32_t w[2];  // low, high
};
uint64_t __lshrdi3(uint64_t a, int b) {
  halves h{a}, r{0};
  if (b >= 32) {
    r.w[0] = h.w[1] >> (b - 32);
  } else if (b > 0) {
    r.w[0] = h.w[0] >> b | h.w[1] << (32 - b);
    r.w[1] = h.w[1] >> b;
  } else {
    r = h;
  }
  return r.whole;
}
uint64_t __ashldi3(uint64_t a, int b) {
  halves h{a}, r{0};
  if (b >= 32) {
    r.w[1] = h.w[0] << (b - 32);
  } else if (b > 0) {
    r.w[1] = h.w[1] << b | h.w[0] >> (32 - b);
    r.w[0] = h.w[0] << b;
  } else {
    r = h;
  }
  return r.whole;
}
int64_t __ashrdi3(int64_t a, int b) {
  halves h{uint64_t(a)}, r{0};
  const int32_t high = int32_t(h.w[1]);
  if (b >= 32) {
    r.w[0] = uint32_t(high >> (b - 32));
    r.w[1] = uint32_t(high >> 31);
  } else if (b > 0) {
    r.w[0] = h.w[0] >> b | h.w[1] << (32 - b);
    r.w[1] = uint32_t(high >> b);
  } else {
    r = h;
  }
  return int64_t(r.whole);
}
int64_t __moddi3(int64_t n, int64_t d) {
  int64_t r;
  __divmoddi4(n, d, &r);
  return r;
}
}

// Splits the command tail as the Windows build splits its command line
// (hostsplitargs), runs the constructors of static objects, then main.
extern "C" void (*__init_array_start[])();
extern "C" void (*__init_array_end[])();

// DOS 3.3, which the README names: deny-none opens need 3.0, and an older
// DOS would end the run with a misleading "Error Opening File!". Its major
// version comes in AL, its minor one, in hundredths, in AH.
constexpr uint8_t dosmajormin = 3;
constexpr uint8_t dosminormin = 30;
constexpr int exitdosversion = 9;  // after 8, the memory check's

void dosmain() {
  dosregs_struct ver = {0x3000, 0, 0, 0, 0, 0, false};
  intdos(&ver);
  uint8_t major = uint8_t(ver.ax & 0xff), minor = uint8_t(ver.ax >> 8);
  if (major < dosmajormin || (major == dosmajormin && minor < dosminormin)) {
    static_assert(dosmajormin == 3 && dosminormin == 30, "the message names the version");
    fputs("Wrong DOS version for KEZ.EXE: it needs DOS 3.3 or later.\n", stdout);
    // Explained on handle 2 too, as every failure is; no log is kept, the
    // command line not being read.
    static const char why[] = "kez: this DOS is older than 3.3, which KEZ.EXE needs: run it on 3.3 or later, or FreeDOS.\r\n";
    dosregs_struct err = {0x4000, 2, sizeof why - 1, dospointer(why), 0, 0, false};
    intdos(&err);
    exit(exitdosversion);
  }
  doshandletable = true;
  static char args[tailmax];
  static char* argv[tailmax / 2 + 2];
  static char name[] = "KEZ.EXE";
  int len = dostail[0] < tailmax - 1 ? dostail[0] : tailmax - 2;
  memcpy(args, dostail + 1, size_t(len));
  args[len] = '\0';
  char* cr = static_cast<char*>(memchr(args, '\r', size_t(len)));
  if (cr != nullptr) *cr = '\0';
  argv[0] = name;
  int argc = 1 + hostsplitargs(args, argv + 1);
  argv[argc] = nullptr;
  for (void (**f)() = __init_array_start; f != __init_array_end; f++) (*f)();
  exit(main(argc, argv));
}
