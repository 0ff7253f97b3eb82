#include "render/screen.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "render/font.h"

namespace {

void RenderGraphics(const Picture& picture, RgbImage& out) {
    out.Width = 320;
    out.Height = 200;
    out.Pixels.resize(size_t(320) * 200 * 3);
    uint8_t rgb[256][3];
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) rgb[i][c] = DacLevel(picture.Dac[i * 3 + c]);
    uint8_t* to = out.Pixels.data();
    for (uint8_t index : picture.Pixels) {
        to[0] = rgb[index][0];
        to[1] = rgb[index][1];
        to[2] = rgb[index][2];
        to += 3;
    }
}

void RenderText(const Picture& picture, bool cursorOn, bool blinkOn, int firstRow, int lastRow,
                RgbImage& out) {
    out.Width = TextWidth;
    out.Height = TextHeight;
    out.Pixels.resize(size_t(TextWidth) * TextHeight * 3);
    // The attribute controller's 16 colours lead to the DAC entries that hold the text colours.
    uint8_t rgb[16][3];
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c) rgb[i][c] = DacLevel(picture.Dac[i * 3 + c]);

    const int columns = picture.Columns == 40 ? 40 : 80;
    const int stretch = TextWidth / (columns * CellWidth);  // 2 in the 40-column modes
    for (int row = std::max(firstRow, 0); row <= std::min(lastRow, 24); ++row) {
        for (int column = 0; column < columns; ++column) {
            int at = (row * columns + column) * 2;
            uint8_t character = picture.Text[at], attribute = picture.Text[at + 1];
            const int ink = attribute & 0x0F;
            // Bit 7 blinks the character; the background then has only eight colours.
            const int background = (attribute >> 4) & 0x07;
            const int foreground = (attribute & 0x80) && !blinkOn ? background : ink;
            bool cursorHere = cursorOn && picture.CursorVisible && picture.CursorRow == row &&
                              picture.CursorColumn == column;
            // The line graphics C0h..DFh continue into the ninth column; all else leaves it blank.
            bool ninth = character >= 0xC0 && character <= 0xDF;
            for (int line = 0; line < CellHeight; ++line) {
                uint16_t dots = uint16_t(VgaFont[character][line] << 1);
                if (ninth) dots |= (dots >> 1) & 1;
                int colourOn = foreground;
                // The cursor covers its lines whole, in the cell's colour even while it blinks.
                if (cursorHere && line >= CursorTop && line <= CursorBottom) {
                    dots = 0x1FF;
                    colourOn = ink;
                }
                uint8_t* to = out.Pixels.data() + ((size_t(row) * CellHeight + line) * TextWidth +
                                                   size_t(column) * CellWidth * stretch) *
                                                      3;
                for (int dot = 0; dot < CellWidth; ++dot) {
                    const uint8_t* colour = rgb[(dots >> (8 - dot)) & 1 ? colourOn : background];
                    for (int s = 0; s < stretch; ++s) {
                        to[0] = colour[0];
                        to[1] = colour[1];
                        to[2] = colour[2];
                        to += 3;
                    }
                }
            }
        }
    }
}

}  // namespace

void RenderPicture(const Picture& picture, bool cursorOn, bool blinkOn, RgbImage& out) {
    if (picture.Graphics)
        RenderGraphics(picture, out);
    else
        RenderText(picture, cursorOn, blinkOn, 0, 24, out);
}

void RenderTextRows(const Picture& picture, bool cursorOn, bool blinkOn, int firstRow, int lastRow,
                    RgbImage& out) {
    RenderText(picture, cursorOn, blinkOn, firstRow, lastRow, out);
}

PixelSpan ChangedSpan(const uint8_t* before, const uint8_t* after) {
    // Eight pixels at a time, most rows being the same or differing only near the cube's edges.
    auto word = [](const uint8_t* p) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        return w;
    };
    static_assert(std::endian::native == std::endian::little, "the first pixel is the low byte");
    int x0 = 0;
    uint64_t d = 0;
    while (x0 < 320 && (d = word(before + x0) ^ word(after + x0)) == 0) x0 += 8;
    if (x0 == 320) return {};
    x0 += std::countr_zero(d) / 8;
    int x1 = 312;
    while ((d = word(before + x1) ^ word(after + x1)) == 0) x1 -= 8;
    x1 += 7 - std::countl_zero(d) / 8;
    return {int16_t(x0), int16_t(x1)};
}
