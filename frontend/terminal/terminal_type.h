// What the terminal database (terminfo) says of a terminal type ($TERM): the colours it takes and
// whether it places its cursor as ANSI terminals do, which is what the demo's output is made of.
#pragma once

struct TerminalType {
    bool Known = false;   // terminfo describes the type
    int Colours = -1;     // its colour count, -1 for none
    bool Direct = false;  // it takes 24-bit colours (the RGB capability)
    bool Ansi = false;    // its cursor is placed with ESC [ row ; column H
};

// The type as the terminal database has it; Known is false when it has no such type.
TerminalType LookUpTerminalType(const char* term);
