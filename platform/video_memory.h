// Where the PC's display memory is, for the DOS platform, its helpers and the virtual PC alike.
#pragma once

#include <cstdint>

// Mode 13h's pixels.
constexpr uint16_t GraphicsSegment = 0xA000;

// The text screen of a video mode: the monochrome adapter's mode 7 at B000h, the colour text
// modes at B800h.
constexpr uint16_t TextSegment(uint8_t mode) {
    return mode == 7 ? 0xB000 : 0xB800;
}
