/*
 * A code point is split into a lead byte, whose high bits tell the length, and continuation bytes
 * of six bits each; NextUtf8 reverses what AppendUtf8 writes.
 */
#include "virtual_pc/utf8.h"

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

char32_t NextUtf8(const char* text, size_t length, size_t& at) {
    const uint8_t lead = uint8_t(text[at++]);
    if (lead < 0x80) return lead;
    const int more = lead >= 0xF8   ? -1
                     : lead >= 0xF0 ? 3
                     : lead >= 0xE0 ? 2
                     : lead >= 0xC0 ? 1
                                    : -1;
    if (more < 0) return ReplacementCharacter;  // a continuation byte out of place, or no lead
    // The shifted mask keeps the lead's payload bits: E2 82 AC starts as 2, then becomes 0x82 and
    // 0x20AC.
    char32_t c = lead & (0x3F >> more);
    for (int k = 1; k <= more; ++k) {
        // Byte k is at - 1 + k, since at already stands past the lead; it moves on only once the
        // whole sequence has passed.
        if (at - 1 + k >= length || (uint8_t(text[at - 1 + k]) & 0xC0) != 0x80)
            return ReplacementCharacter;
        c = c << 6 | (uint8_t(text[at - 1 + k]) & 0x3F);
    }
    at += size_t(more);
    return c;
}
