// fault.com: a resident program for the DOS tests that makes DOS misbehave
// at chosen calls of the program run next, as a real board's DOS may:
//
//   FAULT [/O:n[:err]] [/E:call:nth[:times[:allowed]]] [/C:nth] [/X:nth:off:byte] [/W:nth:ticks] [/A]
//         [/D:major:minor] [/M:nth,from,to]
//   FAULT /R     what the resident copy saw, one line each
//   FAULT /T     the BIOS timer's ticks since midnight
//   FAULT /K:hh  the whole screen blanked in colours hh (hex), the cursor at row 12, column 40
//   FAULT /S     the 4,000 bytes of the text screen, to standard output
//   FAULT /H:k   leaves a hole of k KiB free and holds the memory just past
//                it, its first 32 KiB filled with 5Ah; a program run next
//                gets the hole, and whatever it writes past its memory lands
//                in the held block (the resident copy owns it)
//   FAULT /V     whether the held block still held only 5Ah when the program
//                run last ended
//   FAULT /F     frees the held block
//   FAULT /Z:1   stops the BIOS timer's tick (0040:006Ch), as a resident
//                program that swallows the timer interrupt does; /Z:0 lets
//                it run again
//
// The first run stays resident, hooking INT 21h; each later one hands its
// settings to the resident copy (and empties what it recorded). Only a
// program other than the shell and fault.com itself is troubled:
//   /O:n[:err]  its next n opens (3Dh) fail with error err (32, a sharing
//               violation, unless given; n = 65535: every open);
//   /E:call:nth[:times[:allowed]]  its nth open (call o), read of a file
//               (call r) or write to a file (call w) raises INT 24h the way DOS does, up to times times
//               (1 unless given) while the handler answers Retry, with the
//               answers allowed (hex, bits 3 Fail, 4 Retry, 5 Ignore; 38
//               unless given), and acts on the answer: Fail returns error 83,
//               Retry raises it again (the call goes through after times),
//               Ignore returns as if done, Abort ends the program (4C00h);
//   /C:nth      its nth file call (open, close, read, write to a file, seek)
//               calls INT 23h first, as DOS does at a Ctrl-C, and acts on the
//               handler's answer: IRET goes on, a RETF with the carry set ends
//               the program;
//   /X:nth:off:byte  before its nth write to a file, the byte at offset off
//               of that file becomes byte (both decimal): another node's change
//               between the program's read and its write;
//   /W:nth:ticks  before its nth write to a file, a wait of ticks BIOS ticks
//               (18.2 a second): a moment the test can count on to act in,
//               however fast the program is;
//   /M:nth,from,to  before its nth open (3Dh) that DOS lets through, the file
//               to gets the bytes of the file from in place of its own (made
//               or cut to their length): another program's save of a file
//               the program holds, at a chosen moment;
//   /A          the program starts with an INT 24h handler that answers Abort
//               (its parent's, as DOS hands it on), which counts its calls;
//   /D:major:minor  INT 21h function 30h answers this DOS version.
// Every open's mode byte (AL of 3Dh) is recorded.
#include <cstdint>

extern "C" {
void faultmain();
// The settings, handed to the resident copy as one block.
__attribute__((section(".faultcfg"))) uint16_t f_openfails = 0;
__attribute__((section(".faultcfg"))) uint16_t f_openerror = 32;
__attribute__((section(".faultcfg"))) uint8_t f_critcall = 0;  // 0x3d, 0x3f or 0x40, 0 for none
__attribute__((section(".faultcfg"))) uint8_t f_critallowed = 0x38;
__attribute__((section(".faultcfg"))) uint16_t f_critnth = 0;
__attribute__((section(".faultcfg"))) uint16_t f_crittimes = 1;
__attribute__((section(".faultcfg"))) uint16_t f_breaknth = 0;
__attribute__((section(".faultcfg"))) uint16_t f_xnth = 0;
__attribute__((section(".faultcfg"))) uint32_t f_xoff = 0;
__attribute__((section(".faultcfg"))) uint8_t f_xbyte = 0;
__attribute__((section(".faultcfg"))) uint16_t f_waitnth = 0;
__attribute__((section(".faultcfg"))) uint16_t f_waitticks = 0;
__attribute__((section(".faultcfg"))) uint8_t f_abort = 0;
__attribute__((section(".faultcfg"))) uint16_t f_holdseg = 0;  // the block /H holds
__attribute__((section(".faultcfg"))) uint16_t f_dosver = 0;  // AL the major version, AH the minor; 0: DOS's own
__attribute__((section(".faultcfg"))) uint16_t f_copynth = 0;  // /M: the open before which the copy is made; 0 for none
__attribute__((section(".faultcfg"))) char f_copyfrom[64] = {};
__attribute__((section(".faultcfg"))) char f_copyto[64] = {};
// What the resident copy saw since its settings came.
__attribute__((section(".faultrec"))) uint16_t f_calls = 0;   // file calls
__attribute__((section(".faultrec"))) uint16_t f_opens = 0;
__attribute__((section(".faultrec"))) uint16_t f_writes = 0;  // writes to a file
__attribute__((section(".faultrec"))) uint16_t f_reads = 0;   // reads of a file
__attribute__((section(".faultrec"))) uint16_t f_critleft = 0;
__attribute__((section(".faultrec"))) uint16_t f_breaks = 0;  // INT 23h calls made
__attribute__((section(".faultrec"))) uint16_t f_aborts = 0;  // the Abort handler's calls
__attribute__((section(".faultrec"))) uint8_t f_nmodes = 0;
__attribute__((section(".faultrec"))) uint8_t f_modes[32] = {};
__attribute__((section(".faultrec"))) uint16_t f_heldat = 0xfffe;  // at the program's end: the first change, 0xffff none
__attribute__((section(".faultrec"))) uint8_t f_nanswers = 0;
__attribute__((section(".faultrec"))) uint8_t f_answers[16] = {};
extern char faultcfg_start[], faultcfg_end[], faultrec_start[], faultrec_end[];
extern char _residentparas[];  // from com.ld: the paragraphs that stay resident
}

// The entry and the resident part, in 16-bit code of its own: the hook
// runs on the caller's stack, with only CS its own.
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
    movw $0x4a00, %ax
    movw $_residentparas, %bx
    int $0x21
    calll faultmain
    movw $0x4c00, %ax
    int $0x21

    .globl old21, old08, shellpsp, ourpsp, hook21, abort24, tick08
old21:    .long 0
old08:    .long 0
shellpsp: .word 0xffff
ourpsp:   .word 0
savesp:   .word 0
curcall:  .byte 0
answer:   .byte 0
fakedev:  .word 0xffff, 0xffff, 0x0000, 0, 0
          .ascii "FAULT   "

# /M's copy, a buffer at a time, through DOS itself: every register as it
# was, the caller's open still to come.
copyfile:
    pushw %ax
    pushw %bx
    pushw %cx
    pushw %dx
    pushw %si
    pushw %di
    pushw %ds
    pushw %cs
    popw %ds
    movw $0x3d00, %ax
    movw $f_copyfrom, %dx
    pushf
    lcall *%cs:old21
    jc 9f
    movw %ax, %si
    movw $0x3c00, %ax
    xorw %cx, %cx
    movw $f_copyto, %dx
    pushf
    lcall *%cs:old21
    jc 8f
    movw %ax, %di
1:  movw $0x3f00, %ax
    movw %si, %bx
    movw $512, %cx
    movw $copybuf, %dx
    pushf
    lcall *%cs:old21
    jc 7f
    orw %ax, %ax
    jz 7f
    movw %ax, %cx
    movw $0x4000, %ax
    movw %di, %bx
    movw $copybuf, %dx
    pushf
    lcall *%cs:old21
    jmp 1b
7:  movw $0x3e00, %ax
    movw %di, %bx
    pushf
    lcall *%cs:old21
8:  movw $0x3e00, %ax
    movw %si, %bx
    pushf
    lcall *%cs:old21
9:  popw %ds
    popw %di
    popw %si
    popw %dx
    popw %cx
    popw %bx
    popw %ax
    ret
copybuf:  .fill 512

abort24:
    incw %cs:f_aborts
    movb $2, %al
    iret

# The timer's interrupt, acknowledged and nothing more: the tick stands.
tick08:
    pushw %ax
    movb $0x20, %al
    outb %al, $0x20
    popw %ax
    iret

hook21:
    cmpw $0xfa4b, %ax
    jne 1f
    movw %cs, %bx
    movw $0x4bfa, %ax
    iret
1:  cmpw $0x4b00, %ax
    je onexec
    cmpb $0x3d, %ah
    je candidate
    cmpb $0x3e, %ah
    je candidate
    cmpb $0x42, %ah
    je candidate
    cmpb $0x30, %ah
    je candidate
    cmpb $0x4c, %ah
    je candidate
    cmpb $0x3f, %ah
    je 1f
    cmpb $0x40, %ah
    jne chain
1:  cmpw $5, %bx
    jb chain
candidate:
    pushw %ax
    pushw %bx
    movb $0x51, %ah
    pushf
    lcall *%cs:old21
    cmpw %cs:shellpsp, %bx
    je 2f
    cmpw %cs:ourpsp, %bx
    je 2f
    popw %bx
    popw %ax
    jmp target
2:  popw %bx
    popw %ax
chain:
    ljmp *%cs:old21

onexec:
    pushw %ax
    pushw %bx
    movb $0x51, %ah
    pushf
    lcall *%cs:old21
    movw %bx, %cs:shellpsp
    popw %bx
    popw %ax
    cmpb $0, %cs:f_abort
    je chain
    pushw %ax
    pushw %es
    xorw %ax, %ax
    movw %ax, %es
    cli
    movw $abort24, %es:0x90
    movw %cs, %es:0x92
    sti
    popw %es
    popw %ax
    jmp chain

target:
    cmpb $0x30, %ah
    je onversion
    cmpb $0x4c, %ah
    je onexit
    movb %ah, %cs:curcall
    incw %cs:f_calls
    cmpw $0, %cs:f_breaknth
    je 3f
    pushw %ax
    movw %cs:f_calls, %ax
    cmpw %cs:f_breaknth, %ax
    popw %ax
    jne 3f
    incw %cs:f_breaks
    movw %sp, %cs:savesp
    int $0x23
    cmpw %cs:savesp, %sp
    je 3f
    popf
    jnc 3f
    movw $0x4c00, %ax
    jmp chain
3:  cmpb $0x3d, %cs:curcall
    je onopen
    cmpb $0x40, %cs:curcall
    je onwrite
    cmpb $0x3f, %cs:curcall
    je onread
    jmp chain

# The program's end: the held block checked at once, before any program
# loaded after it (fault.com /V among them) may put its stack there.
onexit:
    cmpw $0, %cs:f_holdseg
    je chain
    pushw %ax
    pushw %cx
    pushw %di
    pushw %es
    movw %cs:f_holdseg, %es
    xorw %di, %di
    movw $0x5a5a, %ax
    movw $0x4000, %cx
    cld
    repe scasw
    je 1f
    subw $2, %di
    movw %di, %cs:f_heldat
    jmp 2f
1:  movw $0xffff, %cs:f_heldat
2:  popw %es
    popw %di
    popw %cx
    popw %ax
    jmp chain

onversion:
    cmpw $0, %cs:f_dosver
    je chain
    movw %cs:f_dosver, %ax
    xorw %bx, %bx
    xorw %cx, %cx
    iret

onread:
    incw %cs:f_reads
    cmpb $0x3f, %cs:f_critcall
    jne chain
    pushw %ax
    movw %cs:f_reads, %ax
    cmpw %cs:f_critnth, %ax
    popw %ax
    jne chain
    jmp critical

onopen:
    pushw %bx
    movzbw %cs:f_nmodes, %bx
    cmpw $32, %bx
    jae 4f
    movb %al, %cs:f_modes(%bx)
    incb %cs:f_nmodes
4:  popw %bx
    cmpw $0, %cs:f_openfails
    je 5f
    cmpw $0xffff, %cs:f_openfails
    je 6f
    decw %cs:f_openfails
6:  movw %cs:f_openerror, %ax
    jmp retcarry
5:  incw %cs:f_opens
    cmpw $0, %cs:f_copynth
    je 10f
    pushw %ax
    movw %cs:f_opens, %ax
    cmpw %cs:f_copynth, %ax
    popw %ax
    jne 10f
    call copyfile
10: cmpb $0x3d, %cs:f_critcall
    jne chain
    pushw %ax
    movw %cs:f_opens, %ax
    cmpw %cs:f_critnth, %ax
    popw %ax
    jne chain
    jmp critical

onwrite:
    incw %cs:f_writes
    cmpw $0, %cs:f_waitnth
    je 11f
    pushw %ax
    movw %cs:f_writes, %ax
    cmpw %cs:f_waitnth, %ax
    jne 13f
    pushw %cx
    pushw %es
    movw $0x40, %ax
    movw %ax, %es
    movw %cs:f_waitticks, %cx
    jcxz 15f
    sti
12: movw %es:0x6c, %ax
14: cmpw %es:0x6c, %ax
    je 14b
    loop 12b
15: popw %es
    popw %cx
13: popw %ax
11: cmpw $0, %cs:f_xnth
    je 7f
    pushw %ax
    movw %cs:f_writes, %ax
    cmpw %cs:f_xnth, %ax
    popw %ax
    jne 7f
    pushw %ax
    pushw %cx
    pushw %dx
    pushw %ds
    movw $0x4201, %ax
    xorw %cx, %cx
    xorw %dx, %dx
    pushf
    lcall *%cs:old21
    pushw %dx
    pushw %ax
    movw $0x4200, %ax
    movw %cs:f_xoff+2, %cx
    movw %cs:f_xoff, %dx
    pushf
    lcall *%cs:old21
    pushw %cs
    popw %ds
    movb $0x40, %ah
    movw $1, %cx
    movw $f_xbyte, %dx
    pushf
    lcall *%cs:old21
    popw %dx
    popw %cx
    movw $0x4200, %ax
    pushf
    lcall *%cs:old21
    popw %ds
    popw %dx
    popw %cx
    popw %ax
7:  cmpb $0x40, %cs:f_critcall
    jne chain
    pushw %ax
    movw %cs:f_writes, %ax
    cmpw %cs:f_critnth, %ax
    popw %ax
    jne chain

critical:
    pushw %ax
    movw %cs:f_crittimes, %ax
    movw %ax, %cs:f_critleft
    popw %ax
again:
    pushw %es
    pushw %ds
    pushw %bp
    pushw %di
    pushw %si
    pushw %dx
    pushw %cx
    pushw %bx
    pushw %ax
    movb %cs:f_critallowed, %ah
    cmpb $0x40, %cs:curcall
    jne 8f
    orb $0x01, %ah
8:  movb $2, %al
    movw $0, %di
    movw %cs, %bp
    movw $fakedev, %si
    int $0x24
    movb %al, %cs:answer
    movzbw %cs:f_nanswers, %bx
    cmpw $16, %bx
    jae 9f
    movb %al, %cs:f_answers(%bx)
    incb %cs:f_nanswers
9:  popw %ax
    popw %bx
    popw %cx
    popw %dx
    popw %si
    popw %di
    popw %bp
    popw %ds
    popw %es
    cmpb $1, %cs:answer
    je retry
    cmpb $2, %cs:answer
    je abort
    cmpb $0, %cs:answer
    je ignore
fail:
    movw $83, %ax
    jmp retcarry
retry:
    decw %cs:f_critleft
    jnz again
    jmp chain
abort:
    movw $0x4c00, %ax
    jmp chain
ignore:
    cmpb $0x40, %cs:curcall
    jne fail
    movw %cx, %ax
    pushw %bp
    movw %sp, %bp
    andb $0xfe, 6(%bp)
    popw %bp
    iret
retcarry:
    pushw %bp
    movw %sp, %bp
    orb $1, 6(%bp)
    popw %bp
    iret

    .code16gcc
    .text
)");

extern "C" {
extern uint32_t old21;
extern uint32_t old08;  // the timer's handler while /Z:1 holds the tick
extern uint16_t shellpsp, ourpsp;
void hook21();
void abort24();
void tick08();
}

namespace {

struct regs {
  uint16_t ax, bx, cx, dx;
  bool carry;
};

void int21(regs* r) {
  uint8_t carry;
  asm volatile("int $0x21\n\tsetc %4" : "+a"(r->ax), "+b"(r->bx), "+c"(r->cx), "+d"(r->dx), "=qm"(carry) : : "memory", "cc");
  r->carry = carry != 0;
}

void write(const void* p, uint16_t n) {
  regs r = {0x4000, 1, n, uint16_t(uintptr_t(p)), false};
  int21(&r);
}

void put(const char* s) {
  uint16_t n = 0;
  while (s[n]) n++;
  write(s, n);
}

void putnumber(uint32_t v) {
  char digits[12];
  int n = sizeof digits;
  do digits[--n] = char('0' + v % 10);
  while ((v /= 10) != 0);
  write(digits + n, uint16_t(sizeof digits - n));
}

// Copies n bytes between this copy's segment and another, at the same offset.
void farcopy(uint16_t toseg, uint16_t fromseg, char* at, uint16_t n) {
  asm volatile("pushw %%ds\n\tpushw %%es\n\tmovw %0, %%es\n\tmovw %1, %%ds\n\trep movsb\n\tpopw %%es\n\tpopw %%ds"
               : : "r"(toseg), "r"(fromseg), "S"(at), "D"(at), "c"(n) : "memory");
}

// A fixed offset of the PSP, hidden from the compiler's bounds checks.
template <class T>
T* pspat(uintptr_t offset) {
  T* q;
  asm("" : "=r"(q) : "0"(offset));
  return q;
}

const char* p;  // the command tail, read from here

bool number(uint32_t* v, int base) {
  bool any = false;
  uint32_t n = 0;
  for (;; p++) {
    int d;
    char c = *p;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else break;
    n = n * uint32_t(base) + uint32_t(d);
    any = true;
  }
  *v = n;
  return any;
}

// ":value", if there is one.
bool field(uint32_t* v, int base = 10) {
  if (*p != ':') return false;
  p++;
  return number(v, base);
}

constexpr uint16_t heldparas = 32 * 1024 / 16;  // the part of the held block filled

// The first word of the held block that is not 5Ah 5Ah, or 0xffff.
uint16_t heldchange(uint16_t seg) {
  uint16_t cx = heldparas * 8, at;
  asm volatile("pushw %%es\n\tmovw %2, %%es\n\txorw %%di, %%di\n\tmovw $0x5a5a, %%ax\n\trepe scasw\n\t"
               "movw %%di, %0\n\tpopw %%es"
               : "=r"(at), "+c"(cx) : "r"(seg) : "ax", "di", "memory", "cc");
  return cx == 0 && at == heldparas * 16 ? 0xffff : uint16_t(at - 2);
}

// INT 21h function 48h: paragraphs from DOS; 0 when there is not that much.
uint16_t allocate(uint16_t paras) {
  regs r = {0x4800, paras, 0, 0, false};
  int21(&r);
  return r.carry ? 0 : r.ax;
}

uint16_t codeseg() {
  uint16_t s;
  asm("movw %%cs, %0" : "=r"(s));
  return s;
}

// An interrupt vector, read and set in the table itself.
uint32_t getvector(uint16_t n) {
  uint16_t off, seg;
  asm volatile("pushw %%es\n\txorw %%ax, %%ax\n\tmovw %%ax, %%es\n\tmovw %%es:(%%bx), %0\n\tmovw %%es:2(%%bx), %1\n\tpopw %%es"
               : "=r"(off), "=r"(seg) : "b"(n * 4) : "ax", "memory");
  return uint32_t(seg) << 16 | off;
}
void setvector(uint16_t n, uint32_t v) {
  asm volatile("pushw %%es\n\txorw %%ax, %%ax\n\tmovw %%ax, %%es\n\tcli\n\tmovw %1, %%es:(%%bx)\n\tmovw %2, %%es:2(%%bx)\n\tsti\n\tpopw %%es"
               : : "b"(n * 4), "r"(uint16_t(v)), "r"(uint16_t(v >> 16)) : "ax", "memory");
}

}  // namespace

void faultmain() {
  static char tail[128];
  const char* psptail = pspat<const char>(0x80);
  int len = static_cast<unsigned char>(psptail[0]);
  for (int i = 0; i < len && i < 126; i++) tail[i] = psptail[1 + i];
  p = tail;
  bool report = false;
  for (;;) {
    while (*p == ' ' || *p == '\t') p++;
    if (*p != '/') break;
    char option = p[1];
    if (option >= 'a' && option <= 'z') option = char(option - 'a' + 'A');
    p += 2;
    uint32_t a = 0, b = 0, c = 0;
    if (option == 'O') {
      field(&a);
      f_openfails = uint16_t(a);
      if (field(&b)) f_openerror = uint16_t(b);
    } else if (option == 'E') {
      if (*p == ':') p++;
      char call = *p++;
      f_critcall = call == 'w' || call == 'W' ? 0x40 : call == 'r' || call == 'R' ? 0x3f : 0x3d;
      field(&a);
      f_critnth = uint16_t(a);
      if (field(&b)) f_crittimes = uint16_t(b);
      if (field(&c, 16)) f_critallowed = uint8_t(c);
    } else if (option == 'C') {
      field(&a);
      f_breaknth = uint16_t(a);
    } else if (option == 'X') {
      field(&a);
      field(&b);
      field(&c);
      f_xnth = uint16_t(a);
      f_xoff = b;
      f_xbyte = uint8_t(c);
    } else if (option == 'W') {
      field(&a);
      field(&b);
      f_waitnth = uint16_t(a);
      f_waitticks = uint16_t(b);
    } else if (option == 'M') {
      field(&a);
      f_copynth = uint16_t(a);
      char* const to[2] = {f_copyfrom, f_copyto};
      for (char* out : to) {
        if (*p == ',') p++;
        int n = 0;
        while (*p && *p != ',' && *p != ' ' && *p != '\t' && *p != '\r' && n < 63) out[n++] = *p++;
        out[n] = '\0';
      }
    } else if (option == 'A') {
      f_abort = 1;
    } else if (option == 'D') {
      field(&a);
      field(&b);
      f_dosver = uint16_t(a | b << 8);
    } else if (option == 'Z') {
      // The resident copy keeps the timer's own handler while the tick stands.
      field(&a);
      regs check = {0xfa4b, 0, 0, 0, false};
      int21(&check);
      if (check.ax != 0x4bfa) return;
      char* saved = reinterpret_cast<char*>(&old08);
      farcopy(codeseg(), check.bx, saved, sizeof old08);
      if (a != 0 && old08 == 0) {
        old08 = getvector(8);
        setvector(8, uint32_t(check.bx) << 16 | uint16_t(uintptr_t(&tick08)));
      } else if (a == 0 && old08 != 0) {
        setvector(8, old08);
        old08 = 0;
      }
      farcopy(check.bx, codeseg(), saved, sizeof old08);
      return;
    } else if (option == 'R') {
      report = true;
    } else if (option == 'T') {
      uint32_t t;
      asm volatile("pushw %%es\n\tpushw $0x40\n\tpopw %%es\n\tmovl %%es:0x6c, %0\n\tpopw %%es" : "=r"(t));
      putnumber(t);
      put("\r\n");
      return;
    } else if (option == 'K') {
      field(&a, 16);
      uint16_t ax = 0x0600, bx = uint16_t(a << 8), cx = 0, dx = 0x184f;
      asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp" : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx) : : "memory");
      ax = 0x0200, bx = 0, dx = 0x0c28;
      asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp" : "+a"(ax), "+b"(bx), "+d"(dx) : : "memory");
      return;
    } else if (option == 'H') {
      field(&a);
      uint16_t hole = allocate(uint16_t(a * 64));
      regs most = {0x4800, 0xffff, 0, 0, false};
      int21(&most);  // fails, with the largest block left in BX
      uint16_t held = most.bx > heldparas ? allocate(most.bx) : 0;
      if (hole == 0 || held == 0) {
        put("fault.com: no memory to hold\r\n");
        return;
      }
      asm volatile("pushw %%es\n\tmovw %0, %%es\n\txorw %%di, %%di\n\tmovw $0x5a5a, %%ax\n\trep stosw\n\tpopw %%es"
                   : : "r"(held), "c"(heldparas * 8) : "ax", "di", "memory");
      uint16_t es = hole, ax = 0x4900;
      asm volatile("pushw %%es\n\tmovw %1, %%es\n\tint $0x21\n\tpopw %%es" : "+a"(ax) : "r"(es) : "memory", "cc");
      f_holdseg = held;
    } else if (option == 'F') {
      regs check = {0xfa4b, 0, 0, 0, false};
      int21(&check);
      if (check.ax != 0x4bfa) return;
      farcopy(codeseg(), check.bx, faultcfg_start, uint16_t(faultcfg_end - faultcfg_start));
      if (f_holdseg == 0) return;
      uint16_t es = f_holdseg, ax = 0x4900;
      asm volatile("pushw %%es\n\tmovw %1, %%es\n\tint $0x21\n\tpopw %%es" : "+a"(ax) : "r"(es) : "memory", "cc");
      f_holdseg = 0;
      farcopy(check.bx, codeseg(), faultcfg_start, uint16_t(faultcfg_end - faultcfg_start));
      return;
    } else if (option == 'V') {
      regs check = {0xfa4b, 0, 0, 0, false};
      int21(&check);
      uint16_t seg = 0;
      if (check.ax == 0x4bfa) {
        farcopy(codeseg(), check.bx, faultcfg_start, uint16_t(faultcfg_end - faultcfg_start));
        seg = f_holdseg;
      }
      if (seg == 0) {
        put("no held memory\r\n");
      } else {
        // As the resident copy found it when the program ended, where it did.
        farcopy(codeseg(), check.bx, faultrec_start, uint16_t(faultrec_end - faultrec_start));
        uint16_t at = f_heldat != 0xfffe ? f_heldat : heldchange(seg);
        if (at == 0xffff) {
          put("held memory intact\r\n");
        } else {
          put("held memory changed at ");
          putnumber(at);
          put("\r\n");
        }
      }
      return;
    } else if (option == 'S') {
      uint16_t ax = 0x4000, bx = 1, cx = 4000, dx = 0;
      asm volatile("pushw %%ds\n\tpushw $0xb800\n\tpopw %%ds\n\tint $0x21\n\tpopw %%ds"
                   : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx) : : "memory");
      return;
    }
    while (*p && *p != ' ' && *p != '\t' && *p != '\r') p++;
  }

  regs check = {0xfa4b, 0, 0, 0, false};
  int21(&check);
  const uint16_t self = codeseg();
  uint16_t resident = self;
  if (check.ax == 0x4bfa) {
    resident = check.bx;
    if (report) {
      farcopy(self, resident, faultrec_start, uint16_t(faultrec_end - faultrec_start));
      put("calls ");
      putnumber(f_calls);
      put("\r\nopens ");
      putnumber(f_opens);
      put("\r\nreads ");
      putnumber(f_reads);
      put("\r\nwrites ");
      putnumber(f_writes);
      put("\r\nbreaks ");
      putnumber(f_breaks);
      put("\r\naborts ");
      putnumber(f_aborts);
      put("\r\nmodes");
      for (int i = 0; i < f_nmodes; i++) {
        put(" ");
        putnumber(f_modes[i]);
      }
      put("\r\nanswers");
      for (int i = 0; i < f_nanswers; i++) {
        put(" ");
        putnumber(f_answers[i]);
      }
      // Whose INT 24h handler is in force now: after a program has ended,
      // its parent's again.
      regs vec = {0x3524, 0, 0, 0, false};
      uint16_t es;
      asm volatile("int $0x21\n\tmovw %%es, %1" : "+a"(vec.ax), "=r"(es), "+b"(vec.bx) : : "memory");
      put(es == resident && vec.bx == uint16_t(uintptr_t(&abort24)) ? "\r\nint24 abort\r\n" : "\r\nint24 other\r\n");
      return;
    }
    // The settings, and nothing recorded yet, into the resident copy at once.
    asm volatile("cli");
    farcopy(resident, self, faultcfg_start, uint16_t(faultcfg_end - faultcfg_start));
    farcopy(resident, self, faultrec_start, uint16_t(faultrec_end - faultrec_start));
    asm volatile("sti");
  } else {
    ourpsp = self;
    shellpsp = *pspat<uint16_t>(0x16);  // the parent, until an EXEC names the shell
    regs get = {0x3521, 0, 0, 0, false};
    uint16_t es;
    asm volatile("int $0x21\n\tmovw %%es, %1" : "+a"(get.ax), "=r"(es), "=b"(get.bx) : : "memory");
    old21 = uint32_t(es) << 16 | get.bx;
    regs set = {0x2521, 0, 0, uint16_t(uintptr_t(&hook21)), false};
    int21(&set);
  }
  // The held block outlives this run: its owner becomes the resident copy.
  if (f_holdseg != 0) {
    uint16_t mcb = uint16_t(f_holdseg - 1);
    asm volatile("pushw %%es\n\tmovw %0, %%es\n\tmovw %1, %%es:1\n\tpopw %%es" : : "r"(mcb), "r"(resident) : "memory");
  }
  // Where /A is asked for, the Abort handler also becomes this program's
  // parent's for what the shell runs next: DOS restores INT 24h from the
  // PSP when a program ends.
  if (f_abort) {
    auto* saved = pspat<uint16_t>(0x12);
    saved[0] = uint16_t(uintptr_t(&abort24));
    saved[1] = resident;
  }
  if (check.ax != 0x4bfa) {
    uint16_t ax = 0x3100, dx = uint16_t(uintptr_t(_residentparas));
    asm volatile("int $0x21" : "+a"(ax), "+d"(dx) : : "memory");
  }
}
