// cube: the demo on the virtual PC, in real time, in a window or in the terminal.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

#include "frontend/command_line.h"
#include "frontend/front_ends.h"
#include "frontend/standard_streams.h"
#include "frontend/terminal/terminal.h"
#include "frontend/window/window.h"
#include "program/driver/driver.h"
#include "version.h"

namespace {

// The front ends, in the order they are tried when none is asked for.
const FrontEndEntry* const FrontEnds[] = {&WindowEntry, &TerminalEntry};
constexpr size_t Count = std::size(FrontEnds), None = Count;

const char Usage[] =
    "usage: cube [--window | --terminal] [--fullscreen] [--vsync]\n"
    "            [--format symbols|sixel|kitty] [--colors 16|256|full]\n"
    "A cube spins in 320 x 200 VGA colours until Escape is pressed. Pause holds it until the\n"
    "next key, as on a PC; a terminal has no Pause key, so there Ctrl-S does it.\n"
    "  --window       show it in a window (the default when there is a display)\n"
    "  --terminal     show it in this terminal (the default without a display)\n"
    "  --fullscreen   start in a window, full screen (Alt+Enter or F11 toggles)\n"
    "  --vsync        in a window, show the newest picture at each of the display's\n"
    "                 refreshes (the demo keeps its 70 Hz); default: every picture\n"
    "                 at the demo's 70 Hz, whatever the display's rate\n"
    "  --format F     in the terminal, draw with symbols, sixel or kitty images\n"
    "  --colors C     in the terminal, symbols in 16, 256 or full colours\n"
    "  --help         show this\n"
    "  --version      show the version\n";

const char Keys[] =
    "Escape ends the demo with the credits (in the window a key then closes it). Ctrl+Pause in\n"
    "the window, closing it, or SIGINT, SIGTERM or SIGHUP end it at once (exit status 255);\n"
    "Ctrl-C is an ordinary key to the demo. PrtSc in the window, Ctrl-P in the terminal, saves\n"
    "a screenshot in the current folder.\n";

bool IsOwnOption(const FrontEndEntry& f, const std::string& name) {
    for (const OptionName& own : f.Options)
        if (name == own.Name) return true;
    return false;
}

int UsageError(const std::string& why) {
    std::fprintf(stderr, "cube: %s\n%s", why.c_str(), Usage);
    return 2;
}

int Help() {
    std::fputs(Usage, stdout);
    for (const FrontEndEntry* f : FrontEnds)
        if (f->Describe) std::printf("%s\n", f->Describe().c_str());
    std::fputs(Keys, stdout);
    return StandardOutputWritten("cube") ? 0 : 1;
}

int Version() {
    std::puts("cube " CUBE_VERSION);
    return StandardOutputWritten("cube") ? 0 : 1;
}

// The demo's own output (the run-time error's report) that could not be written is told, while
// the exit status stays the demo's.
int Ended(int code) {
    DemoOutputWritten("cube");
    return code;
}

int RunAsked(const FrontEndEntry& asked) {
    if (!asked.Available()) {
        std::fprintf(stderr, "cube: %s\n", asked.Unavailable);
        return 1;
    }
    int code = asked.Run(MainProgram);
    return code == NotStarted ? 1 : Ended(code);
}

// The first that can run here; one that could not start after all (a display as good as none)
// gives way to the next.
int RunFirstAvailable() {
    bool tried = false;
    for (const FrontEndEntry* f : FrontEnds) {
        if (!f->Available()) continue;
        int code = f->Run(MainProgram);
        if (code != NotStarted) return Ended(code);
        tried = true;
    }
    if (tried) return 1;                          // each has said why
    std::string missing = FrontEnds[0]->Missing;  // "no display and no terminal"
    for (size_t i = 1; i < Count; ++i)
        missing += (i + 1 < Count ? ", " : " and ") + std::string(FrontEnds[i]->Missing);
    std::fprintf(stderr, "cube: %s to show the demo in\n", missing.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    KeepStandardStreamsTaken();
    OptionReader reader(argc, argv, {{"--help"}, {"--version"}});
    for (const FrontEndEntry* f : FrontEnds) {
        reader.Know({f->Option});
        for (const OptionName& own : f->Options) reader.Know(own);
    }
    size_t asked = None;                 // by its option, or by its own options
    bool withOwnOptions[Count] = {};     // given options of their own
    std::string arg, value, why, shown;  // shown: --help or --version, once all is found right
    while (reader.Next(arg, value)) {
        if (arg == "--help" || arg == "--version") {
            if (shown.empty()) shown = arg;
            continue;
        }
        for (size_t i = 0; i < Count; ++i) {
            const FrontEndEntry& f = *FrontEnds[i];
            if (arg == f.Option) {
                if (asked != None && asked != i)
                    return UsageError(std::string(FrontEnds[std::min(asked, i)]->Option) + " and " +
                                      FrontEnds[std::max(asked, i)]->Option +
                                      " cannot go together");
                asked = i;
            } else if (IsOwnOption(f, arg)) {
                if (!f.Take(arg, value, why)) return UsageError(why);
                withOwnOptions[i] = true;
            }
        }
    }
    if (!reader.Error().empty()) return UsageError(reader.Error());
    // A front end's own options ask for it, and for no other.
    for (size_t i = 0; i < Count; ++i) {
        if (!withOwnOptions[i]) continue;
        if (asked != None && asked != i) return UsageError(FrontEnds[i]->OptionsAreMine);
        asked = i;
    }
    if (!shown.empty()) return shown == "--help" ? Help() : Version();
    return asked != None ? RunAsked(*FrontEnds[asked]) : RunFirstAvailable();
}
