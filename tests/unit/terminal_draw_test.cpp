// What the terminal front end writes: the picture's place, the cells that changed, the text screen.
#include "frontend/terminal/terminal_draw.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Checks the steps from a picture to a terminal's bytes one at a time: where the picture is
// placed, which cells a changed pixel can reach, which sequences carry the cells, and how a text
// screen becomes ANSI output. Placement, changed cells and text output are checked as results of
// their arguments alone. CellScreen instead remembers what it last wrote, so in its tests the
// order of the Update calls matters, and a new screen or Invalidate is needed to get everything
// written again.
struct FitCase {
    int Columns, Rows;
    double CellAspect;
    Placement Expected;
};

TEST(TerminalFit, FillsTheTerminalAtFourToThree) {
    // Worked for the first case: 50 rows of cells twice as tall as wide are 100 cell widths high,
    // and 100 * 4 / 3 rounds to 133 columns, which leaves (160 - 133) / 2 = 13 on the left. In the
    // third, 40 columns allow 40 * 3 / 4 / 2 = 15 rows, with (50 - 15) / 2 = 17 above.
    const FitCase cases[] = {
        {160, 50, 2.0, {13, 0, 133, 50}},  // height-bound, centred across
        {80, 24, 2.0, {8, 0, 64, 24}},
        {40, 50, 2.0, {0, 17, 40, 15}},   // width-bound, centred down
        {100, 50, 1.0, {16, 0, 67, 50}},  // square cells, as a terminal that reports its pixels may
                                          // say
        {80, 24, 0.0, {8, 0, 64, 24}},    // no usable cell shape: taken as twice as tall as wide
        {0, 0, 2.0, {0, 0, 1, 1}},        // a terminal with no size still gets a cell
    };
    for (const FitCase& c : cases) {
        Placement p = FitPicture(c.Columns, c.Rows, c.CellAspect);
        SCOPED_TRACE(testing::Message()
                     << c.Columns << " x " << c.Rows << " aspect " << c.CellAspect);
        EXPECT_EQ(p.Column, c.Expected.Column);
        EXPECT_EQ(p.Row, c.Expected.Row);
        EXPECT_EQ(p.Width, c.Expected.Width);
        EXPECT_EQ(p.Height, c.Expected.Height);
    }
}

// The writer samples each cell as 8 x 8 dots taken nearest from the 320 x 200 pixels: the cells
// along one axis whose dots land on pixel p of n.
std::vector<int> CellsSeeing(int p, int n, int cells) {
    std::vector<int> seeing;
    // Dots rise in order, so comparing with the last cell is enough to list each once. With 400
    // cells over 320 pixels, ten dots read each pixel: pixel 1 has dots 10 to 19, in cells 1 and
    // 2. With 7 cells, dot 0 reads pixel 0 and dot 1 reads pixel 5, so pixel 1 gives an empty
    // list.
    for (int dot = 0; dot < cells * 8; ++dot)
        if (dot * n / (cells * 8) == p && (seeing.empty() || seeing.back() != dot / 8))
            seeing.push_back(dot / 8);
    return seeing;
}

TEST(TerminalChangedCells, CoverEveryCellThatSeesAChangedPixel) {
    // A fixed seed, so each run tries the same pixels and a failure can be repeated.
    std::mt19937 random(7);
    // Both coarser and finer than the picture: at 400 columns several cells share a pixel, at 7 x
    // 3 most pixels fall between the dots.
    const std::pair<int, int> sizes[] = {{133, 50}, {53, 20}, {7, 3}, {400, 150}, {1, 1}};
    for (auto [width, height] : sizes) {
        for (int trial = 0; trial < 20; ++trial) {
            std::vector<uint8_t> before(64000, 0), after(64000, 0);
            int px = int(random() % 320), py = int(random() % 200);
            // The first two trials take the opposite corners, where a box widened around the pixel
            // would run past the edge.
            if (trial == 0) px = 0, py = 0;
            if (trial == 1) px = 319, py = 199;
            after[py * 320 + px] = 5;
            CellBox box = ChangedCells(before.data(), after.data(), width, height);
            SCOPED_TRACE(testing::Message()
                         << width << " x " << height << " pixel " << px << "," << py);
            // Not empty even when no dot reads the pixel: the box may cover too much, never too
            // little.
            ASSERT_FALSE(box.Empty());
            for (int cy : CellsSeeing(py, 200, height))
                for (int cx : CellsSeeing(px, 320, width))
                    EXPECT_TRUE(cx >= box.Left && cx < box.Right && cy >= box.Top &&
                                cy < box.Bottom)
                        << "cell " << cx << "," << cy;
            // The box stays near the pixel: a few cells, not the whole picture.
            EXPECT_LE(box.Right - box.Left, 3 + width / 320 * 2 + 2);
            // The divisions are whole: all heights here are below 200, so five rows at most.
            // Across, 400 columns allow 3 + 1 * 2 + 2 = 7 and the narrower sizes 5.
            EXPECT_LE(box.Bottom - box.Top, 3 + height / 200 * 2 + 2);
        }
    }
    std::vector<uint8_t> same(64000, 3);
    EXPECT_TRUE(ChangedCells(same.data(), same.data(), 133, 50).Empty());
}

TEST(TerminalChangedCells, SpanEachRowFromItsFirstChangedPixelToItsLast) {
    // Both ends of a span are inclusive, and the order of the changes does not matter: 100, 9 and
    // 250 give 9 to 250, with the unchanged pixels between them included.
    const struct {
        int Row;
        std::vector<int> Columns;  // the pixels changed in that row
        PixelSpan Expected;
    } cases[] = {
        {0, {0}, {0, 0}},        {1, {319}, {319, 319}},       {2, {7, 8}, {7, 8}},
        {3, {0, 319}, {0, 319}}, {4, {100, 9, 250}, {9, 250}}, {199, {312, 311}, {311, 312}},
    };
    std::vector<uint8_t> before(64000, 1), after = before;
    for (const auto& c : cases)
        for (int x : c.Columns) after[size_t(c.Row * 320 + x)] = 2;
    // One span for each of the picture's 200 rows, filled in by ChangedCells; rows without a
    // change must equal a default PixelSpan.
    PixelSpan rows[200];
    ChangedCells(before.data(), after.data(), 133, 50, rows);
    for (int y = 0; y < 200; ++y) {
        PixelSpan expected;  // none
        for (const auto& c : cases)
            if (c.Row == y) expected = c.Expected;
        EXPECT_EQ(rows[y].First, expected.First) << "row " << y;
        EXPECT_EQ(rows[y].Last, expected.Last) << "row " << y;
    }
}

std::vector<Cell> Cells(int count, Cell cell) {
    return std::vector<Cell>(size_t(count), cell);
}

// Counts bytes, not characters. The block symbols take three bytes each in UTF-8, and no such
// sequence can begin inside another, so each symbol counts once.
size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t i = text.find(part); i != std::string::npos; i = text.find(part, i + 1)) ++n;
    return n;
}

TEST(TerminalCellScreen, WritesAllOnceThenOnlyTheChanges) {
    CellScreen screen;
    // Column 10, row 2, 4 wide and 3 high, hence 12 cells, stored row by row. The cursor sequence
    // puts the row first and counts from 1, so the top left is 3;11.
    Placement at{10, 2, 4, 3};
    auto cells = Cells(12, {U'▀', 0x102030, 0x000000});
    std::string first = screen.Update(cells, at, Colours::Direct);
    EXPECT_NE(first.find("\x1b[3;11H"), std::string::npos) << "starts at the placement's top-left";
    EXPECT_NE(first.find("38;2;16;32;48"), std::string::npos);
    EXPECT_EQ(Count(first, "▀"), 12u);

    EXPECT_EQ(screen.Update(cells, at, Colours::Direct), "");

    cells[1 * 4 + 2] = {U'▄', 0x102030, 0x000000};  // row 1, column 2
    std::string change = screen.Update(cells, at, Colours::Direct);
    // Cell 1 * 4 + 2 lies at row 2 + 1 and column 10 + 2, or 4;13 counted from 1. Both colours are
    // sent again though the last write ended in them: an Update does not rely on colours left by
    // an earlier one.
    EXPECT_EQ(change, "\x1b[4;13H\x1b[38;2;16;32;48m\x1b[48;2;0;0;0m▄");
    EXPECT_EQ(screen.Update(cells, at, Colours::Direct), "") << "the change is remembered";

    // Moved elsewhere: everything again.
    std::string moved = screen.Update(cells, {0, 0, 4, 3}, Colours::Direct);
    EXPECT_NE(moved.find("\x1b[1;1H"), std::string::npos);
    EXPECT_EQ(Count(moved, "▀") + Count(moved, "▄"), 12u);

    // Without this the next Update, with the same cells at the same place, would return nothing.
    screen.Invalidate();
    std::string again = screen.Update(cells, {0, 0, 4, 3}, Colours::Direct);
    EXPECT_EQ(Count(again, "▀") + Count(again, "▄"), 12u);
}

TEST(TerminalCellScreen, ColoursInEachForm) {
    // The form decides what a cell's colour numbers mean: 0xFF8000 is red 255, green 128, blue 0,
    // while the indexed forms send the palette number. Of the 16 colours, the upper eight use the
    // bright codes, so 9 becomes 91 and 4 as a background 44.
    const struct {
        Colours Form;
        Cell Value;
        const char* Expected;
    } cases[] = {
        {Colours::Direct,
         {U'x', 0xFF8000, 0x0000FF},
         "\x1b[1;1H\x1b[38;2;255;128;0m\x1b[48;2;0;0;255mx"},
        {Colours::Indexed256, {U'x', 196, 21}, "\x1b[1;1H\x1b[38;5;196m\x1b[48;5;21mx"},
        {Colours::Indexed16, {U'x', 9, 4}, "\x1b[1;1H\x1b[91m\x1b[44mx"},
        {Colours::None, {U'x', 9, 4}, "\x1b[1;1Hx"},
    };
    for (const auto& c : cases) {
        CellScreen screen;
        EXPECT_EQ(screen.Update({c.Value}, {0, 0, 1, 1}, c.Form), c.Expected);
    }
}

TEST(TerminalCellScreen, KeepsColoursAlongARun) {
    CellScreen screen;
    std::string out = screen.Update(Cells(3, {U'a', 1, 2}), {0, 0, 3, 1}, Colours::Indexed256);
    EXPECT_EQ(out, "\x1b[1;1H\x1b[38;5;1m\x1b[48;5;2maaa");
}

TEST(TerminalCellScreen, ASpaceSetsOnlyItsBackground) {
    CellScreen screen;
    // Traced: the first space sends background 3 alone, and the block adds foreground 1. The next
    // space changes the background to 2 and leaves its foreground 9 unsent, so the second block
    // finds both colours already set. The cell with character 0 is written as a space.
    const std::vector<Cell> cells = {
        {U' ', 7, 3}, {U'▀', 1, 3}, {U' ', 9, 2}, {U'▀', 1, 2}, {0, 5, 2}};
    EXPECT_EQ(screen.Update(cells, {0, 0, 5, 1}, Colours::Indexed256),
              "\x1b[1;1H\x1b[48;5;3m \x1b[38;5;1m▀\x1b[48;5;2m ▀ ");
}

TEST(TerminalText, VgaColoursAsAnsi) {
    // Black, blue, green, cyan, red, magenta, brown, light grey, then the bright ones.
    const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int c = 0; c < 16; ++c) EXPECT_EQ(AnsiColour(c), expected[c]) << c;
}

Picture TextPicture() {
    Picture p;
    p.Graphics = false;
    p.Columns = 80;
    // Text memory holds pairs of character and attribute; 0x07 is light grey on black.
    for (size_t i = 0; i < p.Text.size(); i += 2) {
        p.Text[i] = ' ';
        p.Text[i + 1] = 0x07;
    }
    return p;
}

void Put(Picture& p, int row, int column, uint8_t c, uint8_t attribute) {
    p.Text[size_t(row * 80 + column) * 2] = c;
    p.Text[size_t(row * 80 + column) * 2 + 1] = attribute;
}

TEST(TerminalText, RowsInTheirColoursUpToTheCursor) {
    Picture p = TextPicture();
    Put(p, 0, 0, 'A', 0x07);
    Put(p, 0, 1, 'B', 0x07);
    // The low half of 0x1E is the foreground, 14, which is ANSI 11 and code 93; the high half is
    // the background, 1, which is ANSI 4 and code 44. Character 0x82 of code page 437 goes out as
    // UTF-8.
    Put(p, 2, 0, 0x82, 0x1E);  // é, yellow on blue
    // The cursor stands below the last text, so empty rows are output down to it, and the trailing
    // blanks of each row are left to the clear to end of line.
    p.CursorRow = 4;
    p.CursorColumn = 3;
    // The VGA's 16 colours, whatever more the terminal takes.
    for (Colours colours : {Colours::Indexed16, Colours::Indexed256, Colours::Direct})
        EXPECT_EQ(TextScreenOutput(p, colours),
                  "\x1b[0;37;40mAB\x1b[0m\x1b[K\r\n"
                  "\x1b[K\r\n"
                  "\x1b[0;93;44m\xc3\xa9\x1b[0m\x1b[K\r\n"
                  "\x1b[K\r\n"
                  "\x1b[K\x1b[J\r\x1b[3C")
            << int(colours);
    // A terminal without colours gets the characters alone.
    EXPECT_EQ(TextScreenOutput(p, Colours::None),
              "AB\x1b[K\r\n\x1b[K\r\n\xc3\xa9\x1b[K\r\n\x1b[K\r\n\x1b[K\x1b[J\r\x1b[3C");
}

TEST(TerminalText, AFullRowIsNotClearedAtItsEndAndTheCursorGoesBackUp) {
    Picture p = TextPicture();
    // After the 80th character many terminals keep the cursor on the last column, where a clear to
    // end of line would wipe that character. This row therefore ends without one.
    for (int c = 0; c < 80; ++c) Put(p, 1, c, 0xDC, 0x07);
    Put(p, 0, 0, ' ', 0x70);  // a blank on grey shows, so it is written
    // Output still goes on to row 1, the last with content, and then moves up one row. Column 0
    // needs only the carriage return.
    p.CursorRow = 0;
    p.CursorColumn = 0;
    std::string out = TextScreenOutput(p, Colours::Indexed16);
    std::string rule;
    for (int c = 0; c < 80; ++c) rule += "▄";
    EXPECT_EQ(out, "\x1b[0;30;47m \x1b[0m\x1b[K\r\n\x1b[0;37;40m" + rule + "\x1b[0m\r\x1b[1A");
}

}  // namespace
