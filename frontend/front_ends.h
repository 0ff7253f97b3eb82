// The ways `cube` can show the virtual PC. Each runs the program (main passes the demo's entry
// point) on a machine with the real clock and returns the process's exit code.
#pragma once

#include "port/front_end.h"

// The terminal's way of drawing and its colours, when the user overrides what was detected.
enum class TerminalFormat { Detect, Symbols, Sixel, Kitty };
enum class TerminalColours { Detect, Sixteen, Indexed256, Full };

struct FrontEndOptions {
    bool Fullscreen = false;
    TerminalFormat Format = TerminalFormat::Detect;
    TerminalColours Colours = TerminalColours::Detect;
    bool Vsync = false;  // the window presents in step with the display's refresh
};

// The window: false from WindowAvailable when no display can be opened.
bool WindowAvailable();
// NoWindow from RunWindow when the display has no window to offer (no renderer for its visual,
// say), the reason already on stderr: nothing has run yet.
constexpr int NoWindow = -1;
int RunWindow(const FrontEndOptions& options, ProgramEntry entry);

// The terminal that `cube` was started from: false when standard input or output is not one.
bool TerminalAvailable();
int RunTerminal(const FrontEndOptions& options, ProgramEntry entry);
