// The timer-tick handler of BREAK: when the countdown runs out it does what the BIOS does on
// Ctrl-Break (an empty keystroke into the buffer, then int 1Bh), and types one more key after.
    .code16
    .text
    .globl BreakTick
BreakTick:
    cmpw $0, %cs:BreakCountdown
    je 1f
    decw %cs:BreakCountdown
    jnz 1f
    pushw %ax
    pushw %cx
    movb $0x05, %ah
    xorw %cx, %cx
    int $0x16
    movb $0x05, %ah
    movw $0x1E61, %cx
    int $0x16
    int $0x1B
    popw %cx
    popw %ax
1:  ljmp *%cs:BreakOldTick

    .section .note.GNU-stack, "", @progbits
