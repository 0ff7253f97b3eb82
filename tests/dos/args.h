// Command-line words and numbers for the helper programs, and number output.
#pragma once

#include <cstdint>

#include "platform/dos/dos.h"

// Splits the command tail into blank-separated words, in place.
struct Arguments {
    char Text[128];
    char* Words[16];
    int Count = 0;

    Arguments() {
        dos::CommandTail(Text, sizeof Text);
        char* p = Text;
        while (*p && Count < 16) {
            while (*p == ' ') *p++ = 0;
            if (!*p) break;
            Words[Count++] = p;
            while (*p && *p != ' ') ++p;
        }
    }
};

// A number in the given base; false on anything but digits.
inline bool ParseNumber(const char* text, uint16_t base, uint32_t& out) {
    uint32_t value = 0;
    if (!*text) return false;
    for (; *text; ++text) {
        char c = *text;
        uint16_t digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<uint16_t>(c - '0');
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<uint16_t>(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<uint16_t>(c - 'a' + 10);
        else
            return false;
        if (digit >= base) return false;
        value = value * base + digit;
    }
    out = value;
    return true;
}

// Copies text to `at`, without its terminator; returns the end.
inline char* Append(char* at, const char* text) {
    while (*text) *at++ = *text++;
    return at;
}

// Writes value in decimal into text (at least 11 bytes); returns text.
inline char* Decimal(uint32_t value, char* text) {
    char digits[11];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value);
    int at = 0;
    while (n) text[at++] = digits[--n];
    text[at] = 0;
    return text;
}
