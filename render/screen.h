// Turns what the virtual VGA shows into true-colour pixels, as a VGA monitor would show them:
// mode 13h as 320 x 200 pixels through the DAC; text modes as 80 x 25 cells of 9 x 16 dots
// (720 x 400) in the 16 text colours, with blinking and the cursor.
#pragma once

#include <cstdint>
#include <vector>

#include "host/vga.h"

// The columns of one row of pixels from the first that differs to the last, none when First > Last.
struct PixelSpan {
    int16_t First = 0, Last = -1;
};

// Where two 320-pixel rows of mode 13h differ, for front ends that redraw what changed.
PixelSpan ChangedSpan(const uint8_t* before, const uint8_t* after);

struct RgbImage {
    int Width = 0, Height = 0;
    std::vector<uint8_t> Pixels;  // red, green, blue per pixel, rows top first
};

// cursorOn: the cursor's blink phase (the underline cursor is drawn); blinkOn: the phase of the
// blinking characters (attribute bit 7), which are hidden when it is off. Graphics ignore both.
void RenderPicture(const Picture& picture, bool cursorOn, bool blinkOn, RgbImage& out);
// Text modes only: renders just the text rows firstRow..lastRow into out (720 x 400), leaving
// the rest as it was, for front ends that redraw what changed.
void RenderTextRows(const Picture& picture, bool cursorOn, bool blinkOn, int firstRow, int lastRow,
                    RgbImage& out);

// The VGA's blink phases for a refresh: the cursor changes every 16 refreshes, blinking
// characters every 32; both start shown.
constexpr bool CursorPhase(uint64_t refresh) {
    return (refresh / 16) % 2 == 0;
}
constexpr bool BlinkPhase(uint64_t refresh) {
    return (refresh / 32) % 2 == 0;
}

// A VGA DAC component (six bits) as the eight-bit level the monitor shows.
constexpr uint8_t DacLevel(uint8_t component) {
    component &= 0x3F;
    return uint8_t(component << 2 | component >> 4);
}

// Text cells are 9 x 16 dots; the picture of a text mode is always 720 x 400 (40-column modes
// double each dot across).
constexpr int CellWidth = 9, CellHeight = 16;
constexpr int TextWidth = 720, TextHeight = 400;
// The scan lines of the cell that the underline cursor covers in the 80 x 25 mode.
constexpr int CursorTop = 13, CursorBottom = 14;
