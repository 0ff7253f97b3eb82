// cube: the demo on the virtual PC, in real time, in a window or in the terminal.
#include <cstdio>
#include <cstring>
#include <string>

#include "frontend/command_line.h"
#include "frontend/front_ends.h"
#include "frontend/standard_streams.h"
#include "frontend/terminal/terminal_choice.h"
#include "program/driver/driver.h"
#include "version.h"

extern char** environ;

namespace {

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

// The demo's own output (the run-time error's report) that could not be written is told, while
// the exit status stays the demo's.
int Ended(int code) {
    DemoOutputWritten("cube");
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    KeepStandardStreamsTaken();
    enum { Any, Window, Terminal } choice = Any;
    FrontEndOptions options;
    OptionReader reader(argc, argv,
                        {{"--help"},
                         {"--version"},
                         {"--window"},
                         {"--terminal"},
                         {"--fullscreen"},
                         {"--vsync"},
                         {"--format", true},
                         {"--colors", true}});
    std::string arg, value, shown;  // shown: --help or --version, once the line is found right
    while (reader.Next(arg, value)) {
        if (arg == "--help" || arg == "--version") {
            if (shown.empty()) shown = arg;
        } else if (arg == "--window" || arg == "--terminal") {
            auto asked = arg == "--window" ? Window : Terminal;
            if (choice != Any && choice != asked) {
                std::fprintf(stderr, "cube: --window and --terminal cannot go together\n%s", Usage);
                return 2;
            }
            choice = asked;
        } else if (arg == "--fullscreen") {
            options.Fullscreen = true;
        } else if (arg == "--vsync") {
            options.Vsync = true;
        } else if (arg == "--format") {
            if (!ParseTerminalFormat(value, options.Format)) {
                std::fprintf(stderr, "cube: --format takes symbols, sixel or kitty\n%s", Usage);
                return 2;
            }
        } else if (arg == "--colors") {
            if (!ParseTerminalColours(value, options.Colours)) {
                std::fprintf(stderr, "cube: --colors takes 16, 256 or full\n%s", Usage);
                return 2;
            }
        }
    }
    if (!reader.Error().empty()) {
        std::fprintf(stderr, "cube: %s\n%s", reader.Error().c_str(), Usage);
        return 2;
    }
    // Full screen is the window's: asked of the terminal it is a mistake, otherwise it asks for
    // the window.
    bool forWindow = options.Fullscreen || options.Vsync;
    if (forWindow && choice == Terminal) {
        std::fprintf(stderr,
                     "cube: --fullscreen and --vsync are for the window, not the terminal\n%s",
                     Usage);
        return 2;
    }
    if (forWindow) choice = Window;
    // So are the terminal's choices, the other way round.
    bool forTerminal =
        options.Format != TerminalFormat::Detect || options.Colours != TerminalColours::Detect;
    if (forTerminal && choice == Window) {
        std::fprintf(stderr, "cube: --format and --colors are for the terminal\n%s", Usage);
        return 2;
    }
    if (forTerminal) choice = Terminal;
    if (shown == "--help") {
        std::fputs(Usage, stdout);
        std::printf("In this terminal it would draw %s.\n", DescribeThisTerminal(environ).c_str());
        std::fputs(Keys, stdout);
        return StandardOutputWritten("cube") ? 0 : 1;
    }
    if (shown == "--version") {
        std::puts("cube " CUBE_VERSION);
        return StandardOutputWritten("cube") ? 0 : 1;
    }
    if (choice == Window || (choice == Any && WindowAvailable())) {
        if (choice == Window && !WindowAvailable()) {
            std::fputs("cube: no display to open a window on\n", stderr);
            return 1;
        }
        int code = RunWindow(options, MainProgram);
        if (code != NoWindow) return Ended(code);
        // A display without a usable window is as good as none when there is a terminal.
        if (choice == Window || !TerminalAvailable()) return 1;
    }
    if (TerminalAvailable()) return Ended(RunTerminal(options, MainProgram));
    std::fputs(choice == Terminal ? "cube: standard input and output are not a terminal\n"
                                  : "cube: no display and no terminal to show the demo in\n",
               stderr);
    return 1;
}
