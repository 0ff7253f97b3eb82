// Entry of every .COM built here, and the few routines that must be plain 16-bit code.
// DOS enters at PSP:0100h with CS = DS = ES = SS; everything lives in that one segment.
    .code16
    .section .start, "ax"
    .globl _start
_start:
    cld
    // Our own stack inside the image: DOS may have loaded us into a block smaller than 64 KiB,
    // and 32-bit addressing needs the upper half of ESP clear.
    movl $__stack_top, %esp
    // DOS hands the image over with garbage past its end: zero the variables and .bss.
    movw $__zero_start, %di
    movw $__zero_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb
    calll DosEntry
    movw $0x4C00, %ax
    int $0x21

    .text
// The compiler may emit calls to these even in freestanding code. 32-bit calling convention:
// arguments on the stack after a 4-byte return address.
    .globl memset
memset:
    pushl %edi
    movl 8(%esp), %edi
    movb 12(%esp), %al
    movl 16(%esp), %ecx
    rep stosb
    movl 8(%esp), %eax
    popl %edi
    retl

    .globl memcpy
memcpy:
    pushl %esi
    pushl %edi
    movl 12(%esp), %edi
    movl 16(%esp), %esi
    movl 20(%esp), %ecx
    rep movsb
    movl 12(%esp), %eax
    popl %edi
    popl %esi
    retl

    .globl memmove
memmove:
    pushl %esi
    pushl %edi
    movl 12(%esp), %edi
    movl 16(%esp), %esi
    movl 20(%esp), %ecx
    cmpw %si, %di
    jbe 1f
    // Overlapping with the destination above: copy from the top down.
    leaw -1(%esi,%ecx), %si
    leaw -1(%edi,%ecx), %di
    std
    rep movsb
    cld
    jmp 2f
1:  rep movsb
2:  movl 12(%esp), %eax
    popl %edi
    popl %esi
    retl

    .section .note.GNU-stack, "", @progbits
