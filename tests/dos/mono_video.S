// MONO's int 10h: function 1Ah subfunction 00h answers a monochrome analogue display (07h) and
// no second one; everything else goes on to the BIOS.
    .code16
    .text
    .globl MonoVideo
MonoVideo:
    cmpw $0x1A00, %ax
    je 1f
    ljmp *%cs:MonoPreviousVideo
1:  movb $0x1A, %al
    movw $0x0007, %bx
    iret

    .data
    .globl MonoPreviousVideo
MonoPreviousVideo:
    .word 0, 0

    .section .note.GNU-stack, "", @progbits
