// SETMODE M: sets video mode M (hex) through the video BIOS, so that the next program starts in
// it. Exit code 0, 2 on a bad argument.
#include "tests/dos/args.h"

extern "C" [[noreturn]] void DosEntry() {
    Arguments args;
    uint32_t mode;
    if (args.Count != 1 || !ParseNumber(args.Words[0], 16, mode) || mode > 0xFF) dos::Exit(2);
    uint16_t ax = static_cast<uint16_t>(mode);
    asm volatile("push %%bp\n\tint $0x10\n\tpop %%bp"
                 : "+a"(ax)
                 :
                 : "bx", "cx", "dx", "si", "di", "memory", "cc");
    dos::Exit(0);
}
