// AddToBytes(segment, offset, count, value): adds value to count bytes from segment:offset,
// each modulo 256, the offset wrapping within the segment. It is the innermost loop of the
// drawing, so it is unrolled: sixteen adds a pass, entered part-way for the odd bytes.
// Called from 32-bit-convention code: four stack slots of 4 bytes after a 4-byte return address.
    .code16
    .text
    .globl _Z10AddToBytesttth
_Z10AddToBytesttth:
    pushl %ebx
    pushl %edi
    movw %es, %dx
    movw 12(%esp), %es
    movw 16(%esp), %di
    movw 20(%esp), %cx
    movb 24(%esp), %al
    jcxz 2f
    // Passes of sixteen; the first one skips (16 - count mod 16) mod 16 adds, with the offset
    // moved back by as much so that the first add lands on the first byte.
    movw %cx, %bx
    addw $15, %cx
    shrw $4, %cx
    negw %bx
    andw $15, %bx
    subw %bx, %di
    shlw $1, %bx
    jmp *%cs:1f(%bx)
1:  .word 400f, 401f, 402f, 403f, 404f, 405f, 406f, 407f, 408f, 409f, 410f, 411f, 412f, 413f, 414f, 415f
400:  addb %al, %es:(%di)
401:  addb %al, %es:1(%di)
402:  addb %al, %es:2(%di)
403:  addb %al, %es:3(%di)
404:  addb %al, %es:4(%di)
405:  addb %al, %es:5(%di)
406:  addb %al, %es:6(%di)
407:  addb %al, %es:7(%di)
408:  addb %al, %es:8(%di)
409:  addb %al, %es:9(%di)
410:  addb %al, %es:10(%di)
411:  addb %al, %es:11(%di)
412:  addb %al, %es:12(%di)
413:  addb %al, %es:13(%di)
414:  addb %al, %es:14(%di)
415:  addb %al, %es:15(%di)
    addw $16, %di
    decw %cx
    jnz 400b
2:  movw %dx, %es
    popl %edi
    popl %ebx
    retl

    .section .note.GNU-stack, "", @progbits
