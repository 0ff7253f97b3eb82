// The memory primitives' inner loops, unrolled in full.
    .code16
    .text

// Additions one byte at a time, anywhere: AddBytes is 256 byte additions into FS, each 4 bytes
// long and DI-relative from -128 to +127, so a run of n bytes (0 to 256) is a near call to
// AddEntries[n], which lands n additions before the end. DI is the run's offset plus n - 128,
// AL the value; 16-bit addressing keeps the offset wrapping within the segment.
    .balign 2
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

// AddBytesInFs: CX bytes from FS:DI on, AL added to each; any length, wrapping within the
// segment. Clobbers ECX, DI.
    .globl AddBytesInFs
AddBytesInFs:
    movzwl %cx, %ecx
1:  cmpw $256, %cx
    jbe 2f
    addw $128, %di
    callw *AddEntries + 2 * 256
    addw $128, %di
    subw $256, %cx
    jmp 1b
2:  leaw -128(%edi,%ecx), %di
    jmpw *AddEntries(,%ecx,2)

// AddRowSlowly: a run of one row that AddToRow's own way (memory.cpp) leaves: one of another
// segment, one that may carry, or one that leaves its row. It goes byte by byte, and a run of the
// known surface then makes the platform forget what it knew.
// In: DX the segment, ESI the row, EAX the column, ECX the length, EBX the value in each of its
// four bytes. Clobbers EAX, ECX, DI.
    .globl AddRowSlowly
AddRowSlowly:
    cmpw KnownSurface, %dx
    jne 8f
    imulw $320, %si, %di
    addw %ax, %di                       // the run's offset
    movb %bl, %al
    callw AddBytesInFs
    pushl %edx
    calll ForgetSurface
    popl %edx
    retw
8:  pushl %edx
    pushl %ebx
    pushl %ecx
    pushl %esi
    pushl %eax
    pushl %edx
    calll AddToRowElsewhere
    addl $20, %esp
    popl %edx
    retw

// The four-byte additions, called by AddToRow once it knows no byte of the row can pass 255: for a
// run of n = 4q + r bytes (n up to 320), DwordEntries[n] lands q additions of EBX before the end
// of Dwords<r>, which then adds the last r bytes. DI is the run's end. Each addition has a 16-bit displacement, so that all 80 slots reach from one DI.
    .balign 2
    .globl DwordEntries
DwordEntries:
    .set n, 0
    .rept 321
    .if (n & 3) == 0
    .word Dwords0End - 6 * (n >> 2)
    .elseif (n & 3) == 1
    .word Dwords1End - 6 * (n >> 2)
    .elseif (n & 3) == 2
    .word Dwords2End - 6 * (n >> 2)
    .else
    .word Dwords3End - 6 * (n >> 2)
    .endif
    .set n, n + 1
    .endr

    .irp r, 0, 1, 2, 3
    .set k, 0
    .rept 80
    .byte 0x64, 0x66, 0x01, 0x9D         // addl %ebx, %fs:disp16(%di)
    .word 4 * (k - 80) - \r
    .set k, k + 1
    .endr
Dwords\r\()End:
    .if \r == 1
    addb %bl, %fs:-1(%di)
    .elseif \r == 2
    addw %bx, %fs:-2(%di)
    .elseif \r == 3
    addw %bx, %fs:-3(%di)
    addb %bl, %fs:-1(%di)
    .endif
    retw
    .endr

// FillRows: SI rows (1 to 200) of DX doublewords of EAX each, the first at ES:DI, each row 320
// bytes after the one before; BX is 320 less the bytes of a row. Clobbers ECX, DI.
    .globl FillRows
FillRows:
    movzwl %si, %esi
    jmpw *FillRowEntries(,%esi,2)
    .balign 2
FillRowEntries:
    .set n, 0
    .rept 201
    .word FillRowsEnd - 7 * n
    .set n, n + 1
    .endr
    .rept 200
    movw %dx, %cx
    .byte 0xF3, 0x66, 0xAB               // rep stosl
    addw %bx, %di
    .endr
FillRowsEnd:
    retw

// CopyRows: the same rows from FS:SI to ES:DI, the rows' count in AX. Clobbers EAX, ECX, SI, DI.
    .globl CopyRows
CopyRows:
    movzwl %ax, %eax
    jmpw *CopyRowEntries(,%eax,2)
    .balign 2
CopyRowEntries:
    .set n, 0
    .rept 201
    .word CopyRowsEnd - 10 * n
    .set n, n + 1
    .endr
    .rept 200
    movw %dx, %cx
    .byte 0xF3, 0x64, 0x66, 0xA5         // rep movsl from FS
    addw %bx, %si
    addw %bx, %di
    .endr
CopyRowsEnd:
    retw

    .section .note.GNU-stack, "", @progbits
