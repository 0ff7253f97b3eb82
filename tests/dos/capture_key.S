// The keyboard hook of CAPTURE (int 16h). At a key check (function 01h) while frames are left:
// the first time the three angle bytes from the caller's data segment, then every time the
// 64,000 bytes at A000:0000, go to the file through DOS (the demo is not inside DOS when it
// asks the BIOS); at the last one Escape goes into the keyboard buffer. Then on to the BIOS.
    .code16
    .text
    .globl CaptureKeyboard
CaptureKeyboard:
    cmpb $0x01, %ah
    jne 9f
    cmpw $0, %cs:CaptureLeft
    je 9f
    pushw %ax
    pushw %bx
    pushw %cx
    pushw %dx
    pushw %si
    pushw %ds
    pushw %es
    // Angles, once: copied into our own buffer from the caller's DS, then written from there.
    movw %cs:CaptureStarted, %ax
    testw %ax, %ax
    jnz 1f
    movw $1, %cs:CaptureStarted
    movw %cs:CaptureAt, %si
    movb (%si), %al
    movb %al, %cs:CaptureAngles
    movw %cs:CaptureAt+2, %si
    movb (%si), %al
    movb %al, %cs:CaptureAngles+1
    movw %cs:CaptureAt+4, %si
    movb (%si), %al
    movb %al, %cs:CaptureAngles+2
    pushw %cs
    popw %ds
    movw $0x4000, %ax
    movw %cs:CaptureHandle, %bx
    movw $3, %cx
    movw $CaptureAngles, %dx
    int $0x21
    jc 2f
    cmpw $3, %ax
    je 1f
2:  movw $1, %cs:CaptureFailed
1:  movw $0xA000, %ax
    movw %ax, %ds
    movw $0x4000, %ax
    movw %cs:CaptureHandle, %bx
    movw $64000, %cx
    xorw %dx, %dx
    int $0x21
    jc 3f
    cmpw $64000, %ax
    je 4f
3:  movw $1, %cs:CaptureFailed
4:  decw %cs:CaptureLeft
    jnz 5f
    // Escape (scan 01h, character 1Bh) through function 05h, which this hook passes on.
    movb $0x05, %ah
    movw $0x011B, %cx
    int $0x16
5:  popw %es
    popw %ds
    popw %si
    popw %dx
    popw %cx
    popw %bx
    popw %ax
9:  ljmp *%cs:CaptureOldKeyboard

    .data
CaptureStarted:
    .word 0
CaptureAngles:
    .byte 0, 0, 0

    .section .note.GNU-stack, "", @progbits
