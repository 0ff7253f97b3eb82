// How the demo draws on this terminal: what chafa's terminal database finds in the environment,
// with the user's --format and --colors over it, and tmux in between.
//
// Inside tmux the images of sixel and kitty reach the terminal only through tmux's passthrough,
// which tmux 3.3 and later leave off (allow-passthrough); and the terminal database sees tmux,
// not the terminal behind it. So in tmux the demo draws symbols unless told otherwise; told to
// draw images, it wraps them for the passthrough.
#pragma once

#include <chafa.h>

#include <string>
#include <string_view>

#include "frontend/terminal/terminal_draw.h"
#include "frontend/terminal/terminal_type.h"

// The terminal's way of drawing and its colours, when the user overrides what was detected.
enum class TerminalFormat { Detect, Symbols, Sixel, Kitty };
enum class TerminalColours { Detect, Sixteen, Indexed256, Full };

// Why a terminal of this type ($TERM, `type` as the terminal database has it) cannot be drawn on,
// empty when it can: without a type its sequences are unknown, a dumb terminal has none, and one
// that the terminal database knows to place its cursor otherwise than ANSI terminals do (a VT52)
// would show ours as text.
std::string WhyNotDrawable(const char* term, const TerminalType& type);

// How the terminal draws: images (sixel, kitty) or symbols, and the colours it takes.
struct TerminalKind {
    ChafaPixelMode PixelMode = CHAFA_PIXEL_MODE_SYMBOLS;
    Colours Colour = Colours::Direct;
    bool Passthrough = false;  // images wrapped for tmux's passthrough
};
// What the terminal described by `info` can do, the best of it.
TerminalKind KindOf(ChafaTermInfo* info);

// The colours a terminal takes. The terminal database knows its type's colour count: none (a
// VT100, xterm-mono), 8 or 16, 256, or 24-bit. COLORTERM (truecolor or 24bit), which terminals
// set for themselves, adds 24-bit to a type with colours. Only for a type the database does not
// know does chafa's guess from the environment (`detected`) stand.
Colours ColoursOf(const TerminalType& type, const char* colorterm, Colours detected);

// Reads --format and --colors values; false for anything else.
bool ParseTerminalFormat(std::string_view text, TerminalFormat& format);
bool ParseTerminalColours(std::string_view text, TerminalColours& colours);

// The kind drawn: what was detected, with the user's choices over it. insideTmux: $TMUX is set.
TerminalKind ChooseKind(TerminalKind detected, TerminalFormat format, TerminalColours colours,
                        bool insideTmux);

// The terminal of the environment, whose type ($TERM) the terminal database has as `type`: its
// description for chafa, with every sequence that a choice of the user's needs (the caller unrefs
// it), and the kind to draw.
struct TerminalSetup {
    ChafaTermInfo* Info = nullptr;
    TerminalKind Kind;
};
TerminalSetup SetUpTerminal(char** environment, const TerminalType& type, TerminalFormat format,
                            TerminalColours colours);

// "sixel images", "symbols in 256 colours" and so on; with the terminal's name and tmux.
std::string DescribeKind(const TerminalKind& kind);
std::string DescribeThisTerminal(char** environment);

// Sequences wrapped for tmux's passthrough: in one DCS, each Escape doubled.
std::string TmuxPassthrough(std::string_view sequences);

// The background while the demo runs: the monitor's border is black, whatever the terminal's
// own background is.
std::string BlackBackground(Colours colours);
