// Turns what the virtual VGA shows into true-colour pixels, as a VGA monitor would show them:
// mode 13h as 320 x 200 pixels through the DAC; text modes as 80 x 25 cells of 9 x 16 dots
// (720 x 400) in the 16 text colours, with blinking and the cursor.
#pragma once

#include <cstdint>
#include <vector>

#include "host/vga.h"

struct RgbImage {
    int Width = 0, Height = 0;
    std::vector<uint8_t> Pixels;  // red, green, blue per pixel, rows top first
};

// blinkOn: the phase of the text blink (cursor and blinking characters shown); front ends
// toggle it at the VGA's rate, every 16 refreshes for the cursor and every 32 for characters.
void RenderPicture(const Picture& picture, bool cursorOn, bool blinkOn, RgbImage& out);
