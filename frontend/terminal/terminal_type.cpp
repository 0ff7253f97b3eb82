#include "frontend/terminal/terminal_type.h"

#include <cstring>

// ncurses' own header, last: it defines a macro for every capability's name.
#include <term.h>

TerminalType LookUpTerminalType(const char* term) {
    TerminalType type;
    if (!term || !*term) return type;
    TERMINAL* before = cur_term;
    int error = 0;
    // No file descriptor: only the description is wanted, not the terminal's size.
    if (setupterm(const_cast<char*>(term), -1, &error) != 0) {  // OK is curses.h's
        set_curterm(before);
        return type;
    }
    type.Known = true;
    type.Colours = tigetnum(const_cast<char*>("colors"));
    type.Direct = tigetflag(const_cast<char*>("RGB")) > 0 || type.Colours >= 1 << 24;
    const char* cup = tigetstr(const_cast<char*>("cup"));
    type.Ansi =
        cup && cup != reinterpret_cast<const char*>(-1) && std::strncmp(cup, "\x1b[", 2) == 0;
    del_curterm(set_curterm(before));
    return type;
}
