/* A .COM program in the tiny model: code, data, variables and stack share one segment, and
   DOS loads the file at offset 100h, after the program segment prefix. */
OUTPUT_FORMAT(binary)
OUTPUT_ARCH(i386)
ENTRY(_start)

STACK_SIZE = 0x1000;

SECTIONS
{
    . = 0x100;
    .text : { KEEP(*(.start)) *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    /* Nothing after this point is stored in the file; the start-up zeroes it. */
    . = ALIGN(2);
    __zero_start = .;
    program_variables (NOLOAD) : { *(program_variables) }
    .bss (NOLOAD) : { *(.bss .bss.* COMMON) }
    . = ALIGN(2);
    __zero_end = .;
    .stack (NOLOAD) : { . += STACK_SIZE; }
    . = ALIGN(16);
    __stack_top = .;
    /* What the program keeps of its memory block, in paragraphs, the prefix included. */
    __program_paragraphs = __stack_top / 16;

    /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
    .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
}

ASSERT(SIZEOF(.init_array) == 0, "static constructors would never run: make the data constexpr")
ASSERT(__stack_top <= 0xFFF0, "the program does not fit its 64 KiB segment")
