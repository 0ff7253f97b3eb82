// CONSOLE S: sets up the screen as console setting S says, starts the platform and writes the
// console pattern, so that SCREEN can compare the outcome with the virtual PC's.
#include "platform/dos/platform_dos.h"
#include "platform/video_memory.h"
#include "tests/dos/args.h"
#include "tests/dos/console_pattern.h"

extern "C" [[noreturn]] void DosEntry() {
    Arguments args;
    if (args.Count != 1) dos::Exit(2);
    const ConsoleSetting* setting = nullptr;
    for (const ConsoleSetting& s : ConsoleSettings)
        if (s.Name == args.Words[0][0]) setting = &s;
    if (!setting) dos::Exit(2);

    VideoBiosSetMode(setting->Mode);
    if (setting->Mode != 0x13) {
        uint16_t ax = 0x0200, bx = 0,
                 dx = static_cast<uint16_t>(setting->Row << 8 | setting->Column);
        asm volatile("push %%bp\n\tint $0x10\n\tpop %%bp"
                     : "+a"(ax), "+b"(bx), "+d"(dx)
                     :
                     : "memory");
        uint16_t columns = setting->Mode == 1 ? 40 : 80;
        dos::PokeByte(TextSegment(setting->Mode),
                      static_cast<uint16_t>((setting->Row * columns + setting->Column) * 2 + 1),
                      setting->Attribute);
    }
    PlatformStartUp();
    WriteConsolePattern();
    Halt(0);
}
