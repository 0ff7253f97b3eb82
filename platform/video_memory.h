// Where the PC's display memory is and how mode 13h lays it out, for the program, the DOS
// platform, its helpers, the virtual PC and the front ends alike: stated here once.
#pragma once

#include <cstdint>

// Mode 13h's pixels: 200 rows of 320, one byte each, the top row first.
constexpr uint16_t GraphicsSegment = 0xA000;
constexpr uint16_t Mode13hWidth = 320;
constexpr uint16_t Mode13hHeight = 200;
constexpr uint16_t Mode13hSize = Mode13hWidth * Mode13hHeight;  // 64,000 bytes

// The text screen of a video mode: the monochrome adapter's mode 7 at B000h, the colour text
// modes at B800h.
constexpr uint16_t TextSegment(uint8_t mode) {
    return mode == 7 ? 0xB000 : 0xB800;
}
