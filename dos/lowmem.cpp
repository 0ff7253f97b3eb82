// LOWMEM N PROGRAM [ARGUMENTS]: takes memory from DOS until no free block is larger than N
// paragraphs, then runs PROGRAM in what is left and ends with its exit code (255 when it could
// not be run, 254 on a bad argument).
#include "dos/args.h"

extern "C" {
extern char __program_paragraphs[];  // from the linker script
uint32_t LowmemSavedStack;
}

namespace {

struct ExecBlock {
    uint16_t Environment;  // 0: a copy of ours
    uint16_t TailOffset, TailSegment;
    uint16_t Fcb1Offset, Fcb1Segment;
    uint16_t Fcb2Offset, Fcb2Segment;
} __attribute__((packed));

// Int 21h function 4Bh. The child may leave any register changed, the upper halves of the
// 32-bit ones included, so the stack is kept by hand and everything else is clobbered.
bool Execute(const char* path, ExecBlock* block) {
    uint16_t ax = 0x4B00, bx = dos::Near(block), dx = dos::Near(path);
    bool failed;
    asm volatile(
        "pushl %%ebp\n\t"
        "movl %%esp, %%cs:LowmemSavedStack\n\t"
        "int $0x21\n\t"
        "mov %%cs, %%bp\n\tmov %%bp, %%ss\n\tmovl %%cs:LowmemSavedStack, %%esp\n\t"
        "mov %%bp, %%ds\n\tmov %%bp, %%es\n\t"
        "popl %%ebp"
        : "+a"(ax), "+b"(bx), "+d"(dx), "=@ccc"(failed)
        :
        : "ecx", "esi", "edi", "memory");
    return !failed;
}

}  // namespace

extern "C" [[noreturn]] void DosEntry() {
    Arguments args;
    uint32_t keep;
    if (args.Count < 2 || !ParseNumber(args.Words[0], 10, keep) || keep > 0xA000) dos::Exit(254);
    if (!dos::ResizeOwnBlock(dos::Near(__program_paragraphs))) dos::Exit(250);

    // Hold every free block down to N paragraphs; what is held stays taken until we end.
    for (;;) {
        uint16_t largest = 0;
        dos::Allocate(0xFFFF, &largest);
        if (largest <= keep) break;
        if (!dos::Allocate(static_cast<uint16_t>(largest - keep))) dos::Exit(251);
    }

    // The child's command tail: a count, the words after the program's name, CR.
    static char tail[128];
    uint8_t length = 0;
    for (int i = 2; i < args.Count; ++i) {
        tail[1 + length++] = ' ';
        for (const char* p = args.Words[i]; *p; ++p) tail[1 + length++] = *p;
    }
    tail[0] = static_cast<char>(length);
    tail[1 + length] = '\r';

    uint16_t ds = dos::DataSegment();
    ExecBlock block = {0, dos::Near(tail), ds, 0x5C, ds, 0x6C, ds};
    if (!Execute(args.Words[1], &block)) dos::Exit(252);
    uint16_t ax = 0x4D00;
    asm volatile("int $0x21" : "+a"(ax) : : "memory", "cc");
    dos::Exit(static_cast<uint8_t>(ax));
}
