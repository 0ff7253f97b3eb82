// The picture renderer: mode 13h through the DAC, text cells as the VGA draws them.
#include <gtest/gtest.h>

#include <array>

#include "render/font.h"
#include "render/screen.h"

namespace {

// Paints hand-built Picture values into an RgbImage and reads single dots back to compare with the
// expected colours. TextPicture supplies a blank text screen, Put places characters in it, and
// FontDot reads the font table, so the expected glyph shapes are not written out here. Of the two
// flags passed to RenderPicture, the first is the cursor's phase and the second that of blinking
// characters. The later tests hold partial redraws and changed row spans against full renders.
// Dots are three bytes each, stored row by row, so tests assert an image's size or use positions
// known to lie inside it.
std::array<uint8_t, 3> At(const RgbImage& image, int x, int y) {
    const uint8_t* p = &image.Pixels[(size_t(y) * image.Width + x) * 3];
    return {p[0], p[1], p[2]};
}

// Fills the cells with spaces in grey on black and keeps the cursor off, so a lit dot can only
// come from what a test adds. Character and attribute bytes alternate, hence the step of two.
Picture TextPicture() {
    Picture p;
    p.Mode = 3;
    p.Graphics = false;
    p.Dac = Vga::DefaultPalette();
    for (size_t i = 0; i < p.Text.size(); i += 2) p.Text[i] = ' ', p.Text[i + 1] = 0x07;
    p.CursorVisible = false;
    return p;
}

// Column 79 of row 24 is cell 1999, so its character goes to byte 3998 and its attribute to byte
// 3999.
void Put(Picture& p, int column, int row, uint8_t character, uint8_t attribute) {
    p.Text[(row * 80 + column) * 2] = character;
    p.Text[(row * 80 + column) * 2 + 1] = attribute;
}

// Bit 7 is the leftmost dot, so dot must be 0 to 7; the font holds no ninth column.
bool FontDot(uint8_t character, int line, int dot) {
    return VgaFont[character][line] >> (7 - dot) & 1;
}

using Rgb = std::array<uint8_t, 3>;
// AAh and 55h are what DacLevel makes of components 42 and 21.
constexpr Rgb Black{0, 0, 0}, Grey{0xAA, 0xAA, 0xAA}, White{0xFF, 0xFF, 0xFF}, Blue{0, 0, 0xAA};
constexpr Rgb Brown{0xAA, 0x55, 0}, Yellow{0xFF, 0xFF, 0x55};

TEST(Render, Mode13hShowsEachPixelThroughTheSixBitDac) {
    Picture p;
    p.Mode = 0x13;
    p.Graphics = true;
    p.Dac = Vga::DefaultPalette();
    // A face-ramp entry, a full component, and an entry left black.
    p.Dac[1 * 3 + 0] = 4, p.Dac[1 * 3 + 1] = 0, p.Dac[1 * 3 + 2] = 59;
    p.Dac[16 * 3 + 0] = 0, p.Dac[16 * 3 + 1] = 0, p.Dac[16 * 3 + 2] = 63;
    p.Pixels[0] = 1;
    // This is byte 63999, the bottom right dot; together with the dot in row 100 it would show up
    // a wrong row length.
    p.Pixels[199 * 320 + 319] = 16;
    p.Pixels[100 * 320 + 7] = 1;
    RgbImage image;
    RenderPicture(p, true, true, image);
    ASSERT_EQ(image.Width, 320);
    ASSERT_EQ(image.Height, 200);
    EXPECT_EQ(At(image, 0, 0), (Rgb{16, 0, 0xEF}));  // 4 -> 16, 59 -> 239
    EXPECT_EQ(At(image, 7, 100), (Rgb{16, 0, 0xEF}));
    EXPECT_EQ(At(image, 319, 199), (Rgb{0, 0, 0xFF}));
    EXPECT_EQ(At(image, 1, 0), Black);
}

TEST(Render, DacLevelsSpanTheWholeRange) {
    // The expected levels fit component * 4 + component / 16: 16 gives 64 + 1 and 63 gives 252 +
    // 3. The last case sets bit 6 as well and still expects the 85 of a plain 21, so bits above
    // the lower six must not count.
    struct Case {
        uint8_t component, level;
    } cases[] = {{0, 0}, {1, 4}, {16, 65}, {42, 170}, {63, 255}, {0x40 | 21, 85}};
    // The cast makes a failure print the component as a number instead of a character.
    for (const Case& c : cases) EXPECT_EQ(DacLevel(c.component), c.level) << int(c.component);
}

TEST(Render, TextCellsAreNineBySixteenDotsOfTheFont) {
    Picture p = TextPicture();
    Put(p, 0, 0, 'A', 0x07);
    Put(p, 79, 24, 'g', 0x1E);  // yellow on blue
    RgbImage image;
    RenderPicture(p, true, true, image);
    // 80 cells of 9 dots and 25 rows of 16 lines. A wrong size ends the test here, before the
    // reads below could leave the image.
    ASSERT_EQ(image.Width, 720);
    ASSERT_EQ(image.Height, 400);
    int lit = 0;
    for (int line = 0; line < 16; ++line) {
        for (int dot = 0; dot < 8; ++dot) {
            EXPECT_EQ(At(image, dot, line), FontDot('A', line, dot) ? Grey : Black)
                << line << "," << dot;
            EXPECT_EQ(At(image, 79 * 9 + dot, 24 * 16 + line),
                      FontDot('g', line, dot) ? Yellow : Blue);
            lit += FontDot('A', line, dot);
        }
        EXPECT_EQ(At(image, 8, line),
                  Black);  // an ordinary character leaves the ninth column blank
    }
    // Both sides of the comparisons above come from the font, so an empty glyph would pass them
    // unnoticed.
    EXPECT_GT(lit, 20);  // the font really has a glyph there
}

TEST(Render, LineGraphicsContinueIntoTheNinthColumn) {
    // C0h..DFh repeat their eighth column; the neighbours either side of the range do not.
    struct Case {
        uint8_t character;
        bool repeated;
    } cases[] = {{0xBF, false}, {0xC0, true},  {0xC4, true}, {0xDB, true},
                 {0xDF, true},  {0xE0, false}, {0xB3, false}};
    for (const Case& c : cases) {
        Picture p = TextPicture();
        Put(p, 5, 3, c.character, 0x0F);
        RgbImage image;
        RenderPicture(p, false, true, image);
        int lines = 0;
        for (int line = 0; line < 16; ++line) {
            bool eighth = FontDot(c.character, line, 7);
            EXPECT_EQ(At(image, 5 * 9 + 7, 3 * 16 + line), eighth ? White : Black);
            // The condition groups as (c.repeated && eighth), so an unlit eighth dot leaves the
            // ninth black even inside the range.
            EXPECT_EQ(At(image, 5 * 9 + 8, 3 * 16 + line), c.repeated && eighth ? White : Black)
                << std::hex << int(c.character) << " line " << std::dec << line;
            lines += eighth;
        }
        // With no eighth dot lit, the ninth column would be black either way and the case would
        // prove nothing.
        if (c.repeated) {
            EXPECT_GT(lines, 0) << std::hex << int(c.character);
        }
    }
}

TEST(Render, TextColoursFollowTheAttribute) {
    Picture p = TextPicture();
    Put(p, 0, 0, 0xDB, 0x06);  // full block: the foreground fills the cell
    // The high digit of the attribute is the background, so a space shows colour 6 over its whole
    // cell.
    Put(p, 1, 0, ' ', 0x60);   // background only
    Put(p, 2, 0, 0xDB, 0x0E);
    RgbImage image;
    RenderPicture(p, false, true, image);
    EXPECT_EQ(At(image, 3, 5), Brown);  // colour 6 is brown, not dark yellow
    EXPECT_EQ(At(image, 9 + 3, 5), Brown);
    EXPECT_EQ(At(image, 18 + 3, 5), Yellow);
}

TEST(Render, BlinkingCharactersHideInTheOffPhase) {
    Picture p = TextPicture();
    // Bit 7 of 9Eh asks for blinking and is not part of the background, which stays 1 and not 9.
    Put(p, 0, 0, 0xDB, 0x9E);  // blinking yellow on blue
    RgbImage on, off;
    RenderPicture(p, false, true, on);
    RenderPicture(p, false, false, off);
    EXPECT_EQ(At(on, 4, 8), Yellow);
    EXPECT_EQ(At(off, 4, 8), Blue);
}

TEST(Render, CursorIsAnUnderlineInItsOnPhase) {
    Picture p = TextPicture();
    p.CursorVisible = true;
    p.CursorColumn = 10;
    p.CursorRow = 12;
    RgbImage on, off;
    RenderPicture(p, true, true, on);
    RenderPicture(p, false, true, off);
    for (int line = 0; line < 16; ++line) {
        bool underline = line >= CursorTop && line <= CursorBottom;
        // Dot 8 is the ninth column, which the cursor fills although a space leaves it blank.
        for (int dot : {0, 4, 8}) {
            EXPECT_EQ(At(on, 10 * 9 + dot, 12 * 16 + line), underline ? Grey : Black) << line;
            EXPECT_EQ(At(off, 10 * 9 + dot, 12 * 16 + line), Black);
        }
    }
    p.CursorVisible = false;  // hidden by its shape: never drawn
    RenderPicture(p, true, true, on);
    // The image is reused and held grey here, so this also shows that a new render paints over the
    // old underline.
    EXPECT_EQ(At(on, 10 * 9, 12 * 16 + CursorTop), Black);
}

TEST(Render, TextRowsRedrawOnlyTheirRows) {
    Picture before = TextPicture(), after = TextPicture();
    for (int row : {2, 3, 4}) Put(after, 0, row, 0xDB, 0x0F);
    RgbImage image;
    RenderPicture(before, false, true, image);
    RenderTextRows(after, false, true, 3, 3, image);
    EXPECT_EQ(At(image, 4, 2 * 16 + 8), Black);  // outside the rows asked for: as it was
    EXPECT_EQ(At(image, 4, 3 * 16 + 8), White);
    EXPECT_EQ(At(image, 4, 4 * 16 + 8), Black);
}

TEST(Render, BlinkPhasesFollowTheVgaRates) {
    // Tests both sides of each turn: the cursor is on at 15, off at 16 and on again at 32.
    // Blinking characters take twice as long, turning at 32 and 64.
    EXPECT_TRUE(CursorPhase(0) && CursorPhase(15) && !CursorPhase(16) && CursorPhase(32));
    EXPECT_TRUE(BlinkPhase(0) && BlinkPhase(31) && !BlinkPhase(32) && BlinkPhase(64));
}

}  // namespace

namespace {

// Text rows that changed, against the renderer itself: every row outside the span renders the
// same before and after, and the span is the one expected.
TEST(Render, ChangedTextRowsHoldEveryRowThatRendersDifferently) {
    struct Case {
        const char* name;
        void (*change)(Picture& after);
        bool cursorTurns, blinkTurns;
        // Both ends are included. First above last, as in 25 and -1, means no row changed, and the
        // loop below then compares all of them.
        int first, last;
    } cases[] = {
        {"nothing", [](Picture&) {}, false, false, 25, -1},
        {"a character", [](Picture& p) { Put(p, 79, 7, 'x', 0x07); }, false, false, 7, 7},
        {"an attribute", [](Picture& p) { Put(p, 0, 24, ' ', 0x17); }, false, false, 24, 24},
        {"the cursor moves", [](Picture& p) { p.CursorRow = 3; }, false, false, 3, 12},
        {"the cursor blinks", [](Picture&) {}, true, false, 12, 12},
        {"the cursor hides", [](Picture& p) { p.CursorVisible = false; }, false, false, 12, 12},
        {"blinking characters turn", [](Picture&) {}, false, true, 20, 20},
        {"two rows apart", [](Picture& p) { Put(p, 1, 2, '#', 0x07), Put(p, 1, 18, '#', 0x07); },
         false, false, 2, 18},
    };
    for (const Case& c : cases) {
        Picture before = TextPicture();
        before.CursorVisible = true;
        before.CursorRow = 12, before.CursorColumn = 40;
        Put(before, 10, 20, 'B', 0x8F);  // blinks
        // Copied once the cursor and the blinking B are in place, so the two pictures differ only
        // by what the case changes.
        Picture after = before;
        c.change(after);
        const bool cursor = c.cursorTurns, blink = c.blinkTurns;
        // The old picture has both phases on; a case that turns a phase passes it as off for the
        // new one.
        RowSpan rows = ChangedTextRows(before, true, true, after, !cursor, !blink);
        EXPECT_EQ(rows.First, c.first) << c.name;
        EXPECT_EQ(rows.Last, c.last) << c.name;
        RgbImage a, b;
        RenderPicture(before, true, true, a);
        RenderPicture(after, !cursor, !blink, b);
        for (int row = 0; row < Picture::TextRows; ++row) {
            // Rows inside the span may well be unchanged, such as 4 to 11 when the cursor moves
            // from row 12 to row 3, so only those outside are compared.
            if (row >= rows.First && row <= rows.Last) continue;
            size_t from = size_t(row) * CellHeight * TextWidth * 3,
                   length = CellHeight * TextWidth * 3;
            EXPECT_TRUE(std::equal(a.Pixels.begin() + from, a.Pixels.begin() + from + length,
                                   b.Pixels.begin() + from))
                << c.name << ": row " << row << " changed unnoticed";
        }
    }
}

TEST(Render, ShownPaletteTakesEveryComponentThroughTheDacLevel) {
    std::array<uint8_t, 768> dac{};
    // The product wraps at 256, so the table holds each byte value three times, including those
    // above the 63 that six bits can hold.
    for (size_t i = 0; i < dac.size(); ++i) dac[i] = uint8_t(i * 7);
    std::array<uint8_t, 768> shown = ShownPalette(dac);
    for (size_t i = 0; i < dac.size(); ++i) ASSERT_EQ(shown[i], DacLevel(dac[i])) << i;
}

}  // namespace
