// cube: the demo on the virtual PC, in real time, in a window or in the terminal.
#include <cstdio>
#include <cstring>
#include <string>

#include "driver/driver.h"
#include "frontend/front_ends.h"

namespace {

const char Usage[] =
    "usage: cube [--window | --terminal] [--fullscreen]\n"
    "A cube spins in 320 x 200 VGA colours until Escape is pressed.\n"
    "  --window       show it in a window (the default when there is a display)\n"
    "  --terminal     show it in this terminal (the default without a display)\n"
    "  --fullscreen   start in a window, full screen (Alt+Enter or F11 toggles)\n"
    "  --help         show this\n"
    "  --version      show the version\n";

}  // namespace

int main(int argc, char** argv) {
    enum { Any, Window, Terminal } choice = Any;
    FrontEndOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help") {
            std::fputs(Usage, stdout);
            return 0;
        } else if (arg == "--version") {
            std::puts("cube 1.0");
            return 0;
        } else if (arg == "--window" && choice != Terminal) {
            choice = Window;
        } else if (arg == "--terminal" && choice != Window) {
            choice = Terminal;
        } else if (arg == "--fullscreen") {
            options.Fullscreen = true;
        } else {
            std::fprintf(stderr, "cube: unexpected argument '%s'\n%s", argv[i], Usage);
            return 2;
        }
    }
    // Full screen is the window's: asked of the terminal it is a mistake, otherwise it asks for
    // the window.
    if (options.Fullscreen && choice == Terminal) {
        std::fprintf(stderr, "cube: --fullscreen is for the window, not the terminal\n%s", Usage);
        return 2;
    }
    if (options.Fullscreen) choice = Window;
    if (choice == Window || (choice == Any && WindowAvailable())) {
        if (choice == Window && !WindowAvailable()) {
            std::fputs("cube: no display to open a window on\n", stderr);
            return 1;
        }
        int code = RunWindow(options, MainProgram);
        if (code != NoWindow) return code;
        // A display without a usable window is as good as none when there is a terminal.
        if (choice == Window || !TerminalAvailable()) return 1;
    }
    if (TerminalAvailable()) return RunTerminal(options, MainProgram);
    std::fputs(choice == Terminal ? "cube: standard input and output are not a terminal\n"
                                  : "cube: no display and no terminal to show the demo in\n",
               stderr);
    return 1;
}
