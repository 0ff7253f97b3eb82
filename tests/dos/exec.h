// Running a child program from a helper, through DOS.
#pragma once

#include "platform/dos/dos.h"

extern "C" {
extern char __program_paragraphs[];  // from the linker script
}

struct ExecBlock {
    uint16_t Environment;  // 0: a copy of ours
    uint16_t TailOffset, TailSegment;
    uint16_t Fcb1Offset, Fcb1Segment;
    uint16_t Fcb2Offset, Fcb2Segment;
} __attribute__((packed));

// Int 21h function 4Bh, then 4Dh: runs PATH with the words as its command tail and returns its
// exit code, or -1 when it could not be run. The child may leave any register changed, the upper
// halves of the 32-bit ones included, so the stack is kept by hand and the rest is clobbered.
inline int16_t Execute(const char* path, char* const* words, int count) {
    static char tail[128];
    uint8_t length = 0;
    for (int i = 0; i < count; ++i) {
        tail[1 + length++] = ' ';
        for (const char* p = words[i]; *p && length < 120; ++p) tail[1 + length++] = *p;
    }
    tail[0] = static_cast<char>(length);
    tail[1 + length] = '\r';
    uint16_t ds = dos::DataSegment();
    static ExecBlock block;
    block = {0, dos::Near(tail), ds, 0x5C, ds, 0x6C, ds};

    static uint32_t savedStack;
    uint16_t ax = 0x4B00, bx = dos::Near(&block), dx = dos::Near(path);
    bool failed;
    asm volatile(
        "pushl %%ebp\n\t"
        "movl %%esp, %%cs:%[saved]\n\t"
        "int $0x21\n\t"
        "mov %%cs, %%bp\n\tmov %%bp, %%ss\n\tmovl %%cs:%[saved], %%esp\n\t"
        "mov %%bp, %%ds\n\tmov %%bp, %%es\n\t"
        "popl %%ebp"
        : "+a"(ax), "+b"(bx), "+d"(dx), "=@ccc"(failed), [saved] "=m"(savedStack)
        :
        : "ecx", "esi", "edi", "memory");
    if (failed) return -1;
    ax = 0x4D00;
    asm volatile("int $0x21" : "+a"(ax) : : "memory", "cc");
    return static_cast<uint8_t>(ax);
}
