/* kez.exe: a DOS MZ program of two segments, with no relocations.
 *
 * The 32-byte MZ header, then the code (its own segment, from offset 0),
 * then the initialized data; the bss and the stack follow the data in their
 * segment, which the start-up code makes DS = ES = SS. Both segments are
 * addressed from offset 0, so their addresses overlap in this script.
 *
 * DOS loads the image (the code and the initialized data) and gives the
 * program the largest free block; the start-up code checks that the block
 * holds the data segment up to the top of the stack (_dataparas), and until
 * then runs on a stack inside the image (__startstack), so no byte is ever
 * written outside the program's memory. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

/* The stack: the deepest chain of calls, as the compiler's figures give it,
   and at least stackmargin more for what runs on it beside kez.exe's own
   code: the hardware's interrupts, the BIOS, DOS and its critical-error
   handler, network redirectors, resident programs. src/dos/stack.awk checks
   it after the link. PROVIDE: a test build cuts it with --defsym. */
PROVIDE(stackmax = 6 * 1024);
stackmargin = 2 * 1024;
/* The memory figure: what the build needs (74 KiB with Clang's code, its
   data and the stack above them) and room to grow, more than 64 KiB: given
   a smaller block, a word near
   the top of the program's first 64 KiB past its PSP changes under DOSBox
   as it starts the program (the kez.exe of before this figure too), which
   tests/dosbox.sh's held memory would count against kez.exe. */
memkib = 88;

SECTIONS
{
  .header 0 : AT(0) {
    SHORT(0x5a4d)                      /* "MZ" */
    SHORT(_filesize % 512)             /* bytes in the last page */
    SHORT((_filesize + 511) / 512)     /* pages of 512 bytes, the last one partly */
    SHORT(0)                           /* relocations */
    SHORT(2)                           /* header paragraphs */
    SHORT(0)                           /* the least memory past the image: the program checks it itself */
    SHORT(0xffff)                      /* the most: all there is */
    SHORT(_codeparas)                  /* SS, from the image's start: the data segment */
    SHORT(__startstack)                /* SP: the start-up stack, in the image */
    SHORT(0)                           /* checksum */
    SHORT(_start)                      /* IP */
    SHORT(0)                           /* CS, from the image's start */
    SHORT(0x1c)                        /* the relocation table, empty */
    SHORT(0)                           /* overlay */
    LONG(0)
  }

  .text 0 : AT(32) {
    *(.text.start)
    *(.text .text.*)
  }
  _codeparas = (SIZEOF(.text) + 15) / 16;

  .data 0 : AT(32 + _codeparas * 16) {
    *(.rodata .rodata.*)
    *(.data .data.*)
    . = ALIGN(2);
    __startstackbase = .;
    KEEP(*(.startstack))               /* the output buffer, the start-up code's stack meanwhile */
    __startstack = .;
    . = ALIGN(4);
    __init_array_start = .;
    KEEP(*(.init_array .init_array.*))
    __init_array_end = .;
  }
  _filesize = 32 + _codeparas * 16 + SIZEOF(.data);

  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    . = ALIGN(2);
    __bss_end = .;
  }

  /* The memory kez.exe needs, as its message, the README and the manual
     page give it, whichever compiler built it: the PSP, the code and the
     data segment up to the stack's top, which is what this leaves of it. The
     stack tops the data segment's part in use, and holds stackmax at least. */
  _memkib = memkib;
  _stacktop = (_memkib * 1024 - 256 - _codeparas * 16) & ~15;
  _dataparas = _stacktop / 16;
  ASSERT(_stacktop >= __bss_end + stackmax, "kez.exe: less stack than stackmax in memkib KiB: raise memkib")
  _memtens = 48 + _memkib / 10;
  _memones = 48 + _memkib % 10;

  /* DOSBox does not enforce segment limits; a real 386 does. */
  ASSERT(SIZEOF(.text) <= 0x10000, "kez.exe: the code overflows its 64 KiB segment")
  ASSERT(_stacktop <= 0xfffc, "kez.exe: data, bss and stack overflow their 64 KiB segment")
  ASSERT(_memkib >= 10 && _memkib <= 99, "kez.exe: the memory figure needs other than two digits")
  ASSERT(__startstack - __startstackbase >= 256, "kez.exe: no room for the start-up stack")

  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.debug*) }
}
