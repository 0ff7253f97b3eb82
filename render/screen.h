// Turns what the virtual VGA shows into true-colour pixels, as a VGA monitor would show them:
// mode 13h as 320 x 200 pixels through the DAC; text modes as 80 x 25 cells of 9 x 16 dots
// (720 x 400) in the 16 text colours, with blinking and the cursor.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "virtual_pc/vga.h"

// The columns of one row of pixels from the first that differs to the last, none when First > Last.
struct PixelSpan {
    int16_t First = 0, Last = -1;
};

// Where two rows of mode 13h (Picture::Width pixels) differ, for front ends that redraw what
// changed.
PixelSpan ChangedSpan(const uint8_t* before, const uint8_t* after);

// The text rows whose picture differs between two pictures of the same text mode, each shown in
// its blink phases: the rows whose characters changed, the cursor's rows when it moved, turned
// or blinked, the rows with blinking characters when their phase turned. First > Last: none.
struct RowSpan {
    int First = 0, Last = -1;
};
RowSpan ChangedTextRows(const Picture& before, bool beforeCursorOn, bool beforeBlinkOn,
                        const Picture& after, bool cursorOn, bool blinkOn);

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

// A VGA DAC component (six bits) as the eight-bit level the monitor shows: c -> (c << 2) |
// (c >> 4), so that 0 stays 0 and 63 becomes 255 with the steps between as even as eight bits
// allow.
constexpr uint8_t DacLevel(uint8_t component) {
    component &= 0x3F;
    return uint8_t(component << 2 | component >> 4);
}

// The DAC's 256 colours as the monitor shows them: red, green, blue, eight bits each. Every
// front end and picture writer takes its colours from here.
std::array<uint8_t, 768> ShownPalette(const std::array<uint8_t, 768>& dac);

// Text cells are 9 x 16 dots; the picture of a text mode is always 720 x 400 (40-column modes
// double each dot across).
constexpr int CellWidth = 9, CellHeight = 16;
constexpr int TextWidth = 720, TextHeight = 400;
// The scan lines of the cell that the underline cursor covers in the 80 x 25 mode.
constexpr int CursorTop = 13, CursorBottom = 14;
