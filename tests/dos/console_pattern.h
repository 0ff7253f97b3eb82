// What the console tests write, the same on DOS and on the virtual PC: lines around the window's
// width and past it, so that they wrap at the last column and scroll at the bottom.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// Where the console starts: the video mode set before it, the cursor and the attribute found
// there (from which the console takes its colour, blinking off).
struct ConsoleSetting {
    char Name;
    uint8_t Mode, Row, Column, Attribute;
};

constexpr ConsoleSetting ConsoleSettings[] = {
    {'A', 0x03, 20, 70, 0x9E},  // colour text, near the bottom right, a blinking attribute
    {'B', 0x13, 0, 0, 0x00},    // graphics: the console sets mode 3 itself
    {'C', 0x01, 24, 0, 0x2F},   // 40 columns, on the last row
};

inline void WriteConsolePattern() {
    constexpr int16_t Lengths[] = {0, 1, 39, 40, 41, 79, 80, 81, 100, 160, 200, 3};
    char line[201];
    uint8_t next = 0;
    for (int16_t length : Lengths) {
        for (int16_t i = 0; i < length; ++i) {
            // Letters, digits and code page 437's upper half, never a zero.
            line[i] = static_cast<char>(next % 3 == 2 ? 0xB0 + next % 40 : 'A' + next % 26);
            next = static_cast<uint8_t>(next + 7);
        }
        line[length] = 0;
        ConsoleWrite(line);
        ConsoleLineEnd();
        ConsoleCheck();
    }
    ConsoleWrite("end");
}
