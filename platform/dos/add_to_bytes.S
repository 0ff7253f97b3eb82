// The innermost loop of the drawing, unrolled in full: AddBytes is 256 byte additions into FS,
// each 4 bytes long and DI-relative from -128 to +127, so a run of n bytes (0 to 256) is a near
// call to AddEntries[n], which lands n additions before the end. DI is the run's offset plus
// n - 128, AL the value; 16-bit addressing keeps the offset wrapping within the segment.
    .code16
    .text
    .balign 2
    .globl AddEntries
AddEntries:
    .set n, 0
    .rept 257
    .word AddEnd - 4 * n
    .set n, n + 1
    .endr

AddBytes:
    .set k, 0
    .rept 256
    .byte 0x64, 0x00, 0x45, (k - 128) & 0xFF  // addb %al, %fs:k-128(%di), always with a disp8
    .set k, k + 1
    .endr
AddEnd:
    retw

    .section .note.GNU-stack, "", @progbits
