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
  /* What stays resident: the PSP, the image and the bss. */
  _residentparas = (__bss_end + 15) / 16;
  ASSERT(__bss_end + 2048 <= 0xfff0, "fault.com: no room for its stack")

  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.debug*) *(.init_array*) }
}
