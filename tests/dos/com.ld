/* fault.com: a DOS .COM program, one segment for code, data and stack
 * (CS = DS = ES = SS = the PSP), its image at offset 100h. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
  .com 0x100 : AT(0) {
    *(.text.start)
    *(.text .text.*)
    *(.rodata .rodata.*)
    *(.data .data.*)
    . = ALIGN(2);
    faultcfg_start = .;
    KEEP(*(.faultcfg))
    faultcfg_end = .;
    faultrec_start = .;
    KEEP(*(.faultrec))
    faultrec_end = .;
  }
  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    . = ALIGN(2);
    __bss_end = .;
  }
  /* The program's memory, which stays resident: the PSP, the image, the
     bss and a stack of 2 KiB, which the start-up code shrinks its block to. */
  _stacktop = (__bss_end + 2048 + 15) & ~15;
  _residentparas = _stacktop / 16;
  ASSERT(_stacktop <= 0xfff0, "fault.com: no room for its stack")

  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.debug*) *(.init_array*) }
}
