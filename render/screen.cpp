/*
 * Expands a picture of palette indices or text cells into 24-bit pixels, and finds which parts of
 * two pictures differ so that a caller can redraw less. Both renderers size the output and convert
 * the whole DAC once, then only look colours up. The full and the partial text redraw share one
 * routine and differ only in the row range they pass. The comparison functions draw nothing: they
 * return inclusive ranges, empty when First is greater than Last.
 */
#include "render/screen.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "render/font.h"

namespace {

void RenderGraphics(const Picture& picture, RgbImage& out) {
    out.Width = Picture::Width;
    out.Height = Picture::Height;
    out.Pixels.resize(size_t(Picture::Width) * Picture::Height * 3);
    const std::array<uint8_t, 768> rgb = ShownPalette(picture.Dac);
    uint8_t* to = out.Pixels.data();
    for (uint8_t index : picture.Pixels) {
        to[0] = rgb[index * 3];
        to[1] = rgb[index * 3 + 1];
        to[2] = rgb[index * 3 + 2];
        to += 3;
    }
}

void RenderText(const Picture& picture, bool cursorOn, bool blinkOn, int firstRow, int lastRow,
                RgbImage& out) {
    out.Width = TextWidth;
    out.Height = TextHeight;
    // When the size is already right, resize keeps the old pixels, which is how rows outside
    // firstRow..lastRow survive a partial redraw.
    out.Pixels.resize(size_t(TextWidth) * TextHeight * 3);
    // The attribute controller's 16 colours lead to the DAC entries that hold the text colours.
    const std::array<uint8_t, 768> rgb = ShownPalette(picture.Dac);

    const int columns = picture.Columns == 40 ? 40 : 80;
    const int stretch = TextWidth / (columns * CellWidth);  // 2 in the 40-column modes
    // Clamping drops rows off the screen, and an empty range such as ChangedTextRows gives for no
    // change runs no pass.
    for (int row = std::max(firstRow, 0); row <= std::min(lastRow, Picture::TextRows - 1); ++row) {
        for (int column = 0; column < columns; ++column) {
            int at = (row * columns + column) * 2;
            uint8_t character = picture.Text[at], attribute = picture.Text[at + 1];
            const int ink = attribute & 0x0F;
            // Bit 7 blinks the character; the background then has only eight colours.
            const int background = (attribute >> 4) & 0x07;
            // A hidden character is drawn in its own background: attribute 9Eh has ink 14 on
            // background 1, and in the off phase both are 1.
            const int foreground = (attribute & 0x80) && !blinkOn ? background : ink;
            bool cursorHere = cursorOn && picture.CursorVisible && picture.CursorRow == row &&
                              picture.CursorColumn == column;
            // The line graphics C0h..DFh continue into the ninth column; all else leaves it blank.
            bool ninth = character >= 0xC0 && character <= 0xDF;
            for (int line = 0; line < CellHeight; ++line) {
                // Nine dots, bit 8 leftmost; the shift leaves bit 0, the ninth dot, blank.
                uint16_t dots = uint16_t(VgaFont[character][line] << 1);
                // Repeats the eighth dot in the ninth: a font row of FFh becomes 1FEh, then 1FFh,
                // so horizontal lines join across cells.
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
                    const uint8_t* colour =
                        &rgb[size_t((dots >> (8 - dot)) & 1 ? colourOn : background) * 3];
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
        RenderText(picture, cursorOn, blinkOn, 0, Picture::TextRows - 1, out);
}

// The image must already hold this text picture at 720 x 400; after a graphics picture, the rows
// not drawn here would keep unrelated bytes.
void RenderTextRows(const Picture& picture, bool cursorOn, bool blinkOn, int firstRow, int lastRow,
                    RgbImage& out) {
    RenderText(picture, cursorOn, blinkOn, firstRow, lastRow, out);
}

std::array<uint8_t, 768> ShownPalette(const std::array<uint8_t, 768>& dac) {
    std::array<uint8_t, 768> shown{};
    for (size_t i = 0; i < dac.size(); ++i) shown[i] = DacLevel(dac[i]);
    return shown;
}

// Both texts are read with the new picture's column count, so the two must share a mode.
RowSpan ChangedTextRows(const Picture& s, bool shownCursor, bool shownBlink, const Picture& p,
                        bool cursor, bool blink) {
    const int columns = p.Columns == 40 ? 40 : 80;
    // Starts inverted so that the first mark sets both ends.
    RowSpan rows{Picture::TextRows, -1};
    auto mark = [&](int row) {
        if (row < 0 || row >= Picture::TextRows) return;
        rows.First = std::min(rows.First, row), rows.Last = std::max(rows.Last, row);
    };
    bool cursorMoved = p.CursorColumn != s.CursorColumn || p.CursorRow != s.CursorRow ||
                       p.CursorVisible != s.CursorVisible || cursor != shownCursor;
    // The old row needs the cursor erased and the new one needs it drawn; a move from row 3 to row
    // 7 returns 3..7, rows between included.
    if (cursorMoved) mark(p.CursorRow), mark(s.CursorRow);
    for (int row = 0; row < Picture::TextRows; ++row) {
        const uint8_t* a = p.Text.data() + row * columns * 2;
        const uint8_t* b = s.Text.data() + row * columns * 2;
        if (std::memcmp(a, b, size_t(columns) * 2) != 0) mark(row);
        // Odd bytes are attributes; the new text alone is enough, as a row whose attributes
        // changed is already marked.
        if (blink != shownBlink)
            for (int i = 1; i < columns * 2; i += 2)
                if (a[i] & 0x80) mark(row);
    }
    return rows;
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
    while (x0 < Picture::Width && (d = word(before + x0) ^ word(after + x0)) == 0) x0 += 8;
    if (x0 == Picture::Width) return {};
    // The lowest set bit lies in the first differing pixel: if only byte 5 differs, by 05h, there
    // are 40 zeros below it, and 40 / 8 = 5.
    x0 += std::countr_zero(d) / 8;
    // The scan back needs no bound, since a difference is known to exist and stops it.
    int x1 = Picture::Width - 8;
    while ((d = word(before + x1) ^ word(after + x1)) == 0) x1 -= 8;
    // Counted from the top, the same word has 21 leading zeros, and 7 - 21 / 8 = 5.
    x1 += 7 - std::countl_zero(d) / 8;
    return {int16_t(x0), int16_t(x1)};
}
