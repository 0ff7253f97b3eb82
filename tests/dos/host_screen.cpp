// cube-host-screen: runs the demo on the virtual PC with keystrokes waiting and writes its final
// text screen in the form of the DOS helper SCREEN: 4,000 bytes of cells, cursor row, cursor
// column, video mode. Keystrokes are given as KEYS takes them: four hex digits, scan then char.
// With --mode M first, the demo starts in video mode M (hex), as after SETMODE.
// With --console S it writes the console pattern from console setting S instead, as CONSOLE does.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "port/front_end.h"
#include "program/driver/driver.h"
#include "tests/dos/console_pattern.h"
#include "virtual_pc/machine.h"

namespace {
void ConsoleBody() {
    WriteConsolePattern();
    Halt(0);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: cube-host-screen FILE [--mode M] [KEY...] | FILE --console S\n");
        return 2;
    }
    VirtualClock clock;
    Machine pc(clock);
    FrontEnd watcher;  // nothing to show: only the final screen is wanted
    int code;
    if (argc == 4 && std::strcmp(argv[2], "--console") == 0) {
        const ConsoleSetting* setting = nullptr;
        for (const ConsoleSetting& s : ConsoleSettings)
            if (s.Name == argv[3][0]) setting = &s;
        if (!setting) return 2;
        pc.vga.SetMode(setting->Mode);
        if (setting->Mode != 0x13) {
            pc.memory[BiosData::CursorRow] = setting->Row;
            pc.memory[BiosData::CursorColumn] = setting->Column;
            uint16_t columns = pc.memory.Word(BiosData::Columns);
            pc.memory[Vga::TextBase(setting->Mode) +
                      (setting->Row * columns + setting->Column) * 2 + 1] = setting->Attribute;
        }
        code = Run(pc, ConsoleBody, watcher);
    } else {
        int first = 2;
        if (argc >= 4 && std::strcmp(argv[2], "--mode") == 0) {
            pc.vga.SetMode(uint8_t(std::strtoul(argv[3], nullptr, 16)));
            first = 4;
        }
        for (int i = first; i < argc; ++i) {
            unsigned long key = std::strtoul(argv[i], nullptr, 16);
            pc.keyboard.Push({uint8_t(key >> 8), uint8_t(key)});
        }
        code = Run(pc, MainProgram, watcher);
    }

    uint32_t base = Vga::TextBase(pc.vga.Mode());
    FILE* out = std::fopen(argv[1], "wb");
    uint8_t tail[3] = {pc.memory[BiosData::CursorRow], pc.memory[BiosData::CursorColumn],
                       pc.vga.Mode()};
    if (!out || std::fwrite(pc.memory.At(base), 1, 4000, out) != 4000 ||
        std::fwrite(tail, 1, 3, out) != 3 || std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return code;
}
