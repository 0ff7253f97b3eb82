// TICKS FILE: writes the BIOS timer ticks since midnight (about 18.2 a second) to FILE in
// decimal, so that a test can tell how much time the PC saw pass. Exit code 0, 1 when the file
// cannot be written, 2 on a bad argument.
#include "tests/dos/args.h"

extern "C" [[noreturn]] void DosEntry() {
    Arguments args;
    if (args.Count != 1) dos::Exit(2);
    char text[12];
    Decimal(dos::TimerTicks(), text);
    uint16_t length = 0;
    while (text[length]) ++length;
    int32_t file = dos::Create(args.Words[0]);
    if (file < 0) dos::Exit(1);
    uint16_t handle = static_cast<uint16_t>(file);
    bool ok = dos::Write(handle, text, length) == length;
    ok = dos::Close(handle) && ok;
    dos::Exit(ok ? 0 : 1);
}
