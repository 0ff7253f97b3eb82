// The PC keyboard as the BIOS reports it: the scan codes of the keys that have no character of
// their own (they arrive as extended keys, character 0), and those of the US layout's character
// keys. The window and the terminal both deliver keys in these terms.
#pragma once

#include <cstdint>

namespace Scan {
constexpr uint8_t Escape = 0x01, Backspace = 0x0E, Tab = 0x0F, Enter = 0x1C, Space = 0x39;
constexpr uint8_t F1 = 0x3B, F11 = 0x85, F12 = 0x86;  // F1..F10 run on from 3Bh
constexpr uint8_t Home = 0x47, Up = 0x48, PageUp = 0x49, Left = 0x4B, Centre = 0x4C, Right = 0x4D,
                  End = 0x4F, Down = 0x50, PageDown = 0x51, Insert = 0x52, Delete = 0x53;

// The scan code of function key n (1..12).
constexpr uint8_t Function(int n) {
    return n <= 10 ? uint8_t(F1 + n - 1) : uint8_t(F11 + n - 11);
}

// The scan code of the key that types an ASCII character on the US layout; 0 where none does.
uint8_t OfAscii(char32_t character);
}  // namespace Scan
