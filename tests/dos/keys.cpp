// KEYS: puts keystrokes into the BIOS keyboard buffer, so that they wait for the next program.
// Each argument is one keystroke as four hex digits, scan code then character (011B: Escape).
// Exit code 0, 1 when the buffer is full, 2 on a bad argument.
#include "tests/dos/args.h"

extern "C" [[noreturn]] void DosEntry() {
    Arguments args;
    for (int i = 0; i < args.Count; ++i) {
        uint32_t key;
        if (!ParseNumber(args.Words[i], 16, key) || key > 0xFFFF) dos::Exit(2);
        uint16_t ax = 0x0500;
        asm volatile("int $0x16" : "+a"(ax) : "c"(static_cast<uint16_t>(key)) : "memory", "cc");
        if (static_cast<uint8_t>(ax) != 0) dos::Exit(1);
    }
    dos::Exit(0);
}
