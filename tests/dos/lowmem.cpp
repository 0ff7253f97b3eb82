// LOWMEM N PROGRAM [ARGUMENTS]: takes memory from DOS until no free block is larger than N
// paragraphs, then runs PROGRAM (its full name) in what is left and ends with its exit code.
// 254 on a bad argument, 250 to 252 when the memory could not be arranged or PROGRAM not run.
#include "tests/dos/args.h"
#include "tests/dos/exec.h"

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
    int16_t code = Execute(args.Words[1], args.Words + 2, args.Count - 2);
    dos::Exit(code < 0 ? 252 : static_cast<uint8_t>(code));
}
