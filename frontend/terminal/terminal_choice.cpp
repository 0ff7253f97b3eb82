/*
 * Decides whether and how to draw on a terminal, and builds the sequences that depend on the
 * choice. SetUpTerminal is the main path: chafa's detection gives a first kind through KindOf,
 * ColoursOf corrects its colours from the terminal type and COLORTERM, and ChooseKind lays tmux
 * and the user's options over that. WhyNotDrawable is a separate test, to be made before it.
 * DescribeThisTerminal takes the same path with nothing chosen by the user and puts the result
 * into words.
 */
#include "frontend/terminal/terminal_choice.h"

#include <cstring>

TerminalKind KindOf(ChafaTermInfo* info) {
    TerminalKind kind;
    // Kitty wins where both image formats are there; with neither, PixelMode keeps its default,
    // symbols.
    if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1)) {
        kind.PixelMode = CHAFA_PIXEL_MODE_KITTY;
    } else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS)) {
        kind.PixelMode = CHAFA_PIXEL_MODE_SIXELS;
    }
    if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT)) {
        kind.Colour = Colours::Direct;
    } else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FG_256)) {
        kind.Colour = Colours::Indexed256;
    } else {
        kind.Colour = Colours::Indexed16;
    }
    return kind;
}

std::string WhyNotDrawable(const char* term, const TerminalType& type) {
    if (!term || !*term || std::strcmp(term, "dumb") == 0) return "TERM is unset or dumb";
    // A type the database does not know passes, and is taken to understand ANSI sequences.
    if (type.Known && !type.Ansi)
        return std::string("TERM=") + term + " places its cursor otherwise than ANSI terminals";
    return "";
}

Colours ColoursOf(const TerminalType& type, const char* colorterm, Colours detected) {
    // This comes before COLORTERM, so a known type with no colours stays without them even if
    // COLORTERM=truecolor was inherited from elsewhere.
    if (type.Known && type.Colours < 8 && !type.Direct) return Colours::None;
    if (colorterm && (!std::strcmp(colorterm, "truecolor") || !std::strcmp(colorterm, "24bit")))
        return Colours::Direct;
    if (!type.Known) return detected;
    if (type.Direct) return Colours::Direct;
    // Counts in between round down: a type with 88 colours gets 16, as does one with 8.
    return type.Colours >= 256 ? Colours::Indexed256 : Colours::Indexed16;
}

bool ParseTerminalFormat(std::string_view text, TerminalFormat& format) {
    if (text == "symbols")
        format = TerminalFormat::Symbols;
    else if (text == "sixel")
        format = TerminalFormat::Sixel;
    else if (text == "kitty")
        format = TerminalFormat::Kitty;
    else
        return false;
    return true;
}

bool ParseTerminalColours(std::string_view text, TerminalColours& colours) {
    if (text == "16")
        colours = TerminalColours::Sixteen;
    else if (text == "256")
        colours = TerminalColours::Indexed256;
    else if (text == "full")
        colours = TerminalColours::Full;
    else
        return false;
    return true;
}

TerminalKind ChooseKind(TerminalKind detected, TerminalFormat format, TerminalColours colours,
                        bool insideTmux) {
    TerminalKind kind = detected;
    // What the database found inside tmux is tmux's; its images would need the passthrough.
    if (insideTmux) kind.PixelMode = CHAFA_PIXEL_MODE_SYMBOLS;
    // Applied after the tmux rule, so that an explicit sixel or kitty brings images back inside
    // tmux, while Detect leaves symbols there.
    switch (format) {
        case TerminalFormat::Detect:
            break;
        case TerminalFormat::Symbols:
            kind.PixelMode = CHAFA_PIXEL_MODE_SYMBOLS;
            break;
        case TerminalFormat::Sixel:
            kind.PixelMode = CHAFA_PIXEL_MODE_SIXELS;
            break;
        case TerminalFormat::Kitty:
            kind.PixelMode = CHAFA_PIXEL_MODE_KITTY;
            break;
    }
    switch (colours) {
        case TerminalColours::Detect:
            break;
        case TerminalColours::Sixteen:
            kind.Colour = Colours::Indexed16;
            break;
        case TerminalColours::Indexed256:
            kind.Colour = Colours::Indexed256;
            break;
        case TerminalColours::Full:
            kind.Colour = Colours::Direct;
            break;
    }
    // Worked out last, from the final pixel mode: symbols are plain text that tmux draws itself,
    // so only images are wrapped.
    kind.Passthrough = insideTmux && kind.PixelMode != CHAFA_PIXEL_MODE_SYMBOLS;
    return kind;
}

namespace {

const char* Variable(char** environment, const char* name) {
    size_t length = std::strlen(name);
    for (char** e = environment; *e; ++e)
        if (!std::strncmp(*e, name, length) && (*e)[length] == '=') return *e + length + 1;
    return nullptr;
}

}  // namespace

TerminalSetup SetUpTerminal(char** environment, const TerminalType& type, TerminalFormat format,
                            TerminalColours colours) {
    ChafaTermDb* db = chafa_term_db_get_default();
    TerminalSetup setup;
    setup.Info = chafa_term_db_detect(db, environment);
    TerminalKind detected = KindOf(setup.Info);
    // The colours are corrected before ChooseKind, so that a --colors choice still has the last
    // word over both the type and COLORTERM.
    detected.Colour = ColoursOf(type, Variable(environment, "COLORTERM"), detected.Colour);
    setup.Kind = ChooseKind(detected, format, colours, Variable(environment, "TMUX") != nullptr);
    if (format != TerminalFormat::Detect || colours != TerminalColours::Detect) {
        // What the user asks for, the database may not know of this terminal.
        ChafaTermInfo* all = chafa_term_db_get_fallback_info(db);
        // Supplementing fills in only the sequences that Info lacks; those detected for this
        // terminal stay as they are. Without it, a forced format could have no sequences to draw
        // with.
        chafa_term_info_supplement(setup.Info, all);
        chafa_term_info_unref(all);
    }
    return setup;
}

std::string DescribeKind(const TerminalKind& kind) {
    std::string text;
    switch (kind.PixelMode) {
        case CHAFA_PIXEL_MODE_SIXELS:
            text = "sixel images";
            break;
        case CHAFA_PIXEL_MODE_KITTY:
            text = "kitty images";
            break;
        default:
            // Colours are named only for symbols; for images the text leaves out kind.Colour.
            text = kind.Colour == Colours::Direct       ? "symbols in full colour"
                   : kind.Colour == Colours::Indexed256 ? "symbols in 256 colours"
                   : kind.Colour == Colours::Indexed16  ? "symbols in 16 colours"
                                                        : "symbols without colours";
    }
    if (kind.Passthrough) text += " through tmux's passthrough";
    return text;
}

std::string DescribeThisTerminal(char** environment) {
    const char* term = Variable(environment, "TERM");
    TerminalType type = LookUpTerminalType(term);
    std::string why = WhyNotDrawable(term, type);
    // Returning here also keeps a null term from the string concatenation below, as WhyNotDrawable
    // gives a reason for an unset TERM.
    if (!why.empty()) return "nothing: " + why + " (try --window)";
    TerminalSetup setup =
        SetUpTerminal(environment, type, TerminalFormat::Detect, TerminalColours::Detect);
    // Only Kind is needed for the text, so our reference to Info is given up at once.
    chafa_term_info_unref(setup.Info);
    std::string text = DescribeKind(setup.Kind) + " (TERM=" + term;
    if (Variable(environment, "TMUX")) text += ", inside tmux";
    return text + ")";
}

std::string TmuxPassthrough(std::string_view sequences) {
    std::string out = "\x1bPtmux;";
    for (char c : sequences) {
        // A lone Escape inside could end the wrapper early, as Escape and backslash close it. So
        // ESC [0m travels as ESC ESC [0m, and tmux takes the doubling off again.
        if (c == '\x1b') out += '\x1b';
        out += c;
    }
    return out + "\x1b\\";
}

std::string BlackBackground(Colours colours) {
    // Palette entry 0 is often a theme's dark grey; these name black itself where they can.
    switch (colours) {
        // Each sequence starts with 0, which resets bold, inverse and the like before the
        // background is set.
        case Colours::Direct:
            return "\x1b[0;48;2;0;0;0m";
        case Colours::Indexed256:
            // Entry 16 is the first of the 6 x 6 x 6 colour cube, black in xterm's palette and
            // seldom changed by themes, which mostly set entries 0 to 15.
            return "\x1b[0;48;5;16m";
        case Colours::Indexed16:
            return "\x1b[0;40m";
        default:
            return "\x1b[0m";  // the terminal's own background, its only one
    }
}
