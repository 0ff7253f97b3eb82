#include "virtual_pc/console.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Screen {
    VirtualClock clock;
    Memory memory;
    Vga vga{memory, clock};
    Console console{memory, vga};
    uint8_t Char(int row, int column) const { return memory[0xB8000 + (row * 80 + column) * 2]; }
    uint8_t Attr(int row, int column) const {
        return memory[0xB8000 + (row * 80 + column) * 2 + 1];
    }
    int Row() const { return memory[BiosData::CursorRow]; }
    int Column() const { return memory[BiosData::CursorColumn]; }
};

}  // namespace

TEST(Console, StartUpKeepsTextModesAndReplacesOthers) {
    struct Case {
        uint8_t mode, after;
    } cases[] = {{0x13, 3}, {3, 3}, {1, 1}, {7, 7}, {0x12, 3}};
    for (auto c : cases) {
        Screen s;
        s.vga.SetMode(c.mode);
        s.console.StartUp();
        EXPECT_EQ(s.vga.Mode(), c.after) << int(c.mode);
    }
}

TEST(Console, TextColourIsTheCellAtTheCursorWithoutBlink) {
    Screen s;
    s.memory[BiosData::CursorRow] = 3;
    s.memory[BiosData::CursorColumn] = 5;
    s.memory[0xB8000 + (3 * 80 + 5) * 2 + 1] = 0x9E;
    s.console.StartUp();
    EXPECT_EQ(s.console.TextColour(), 0x1E);
    s.console.Write("A");
    EXPECT_EQ(s.Char(3, 5), 'A');
    EXPECT_EQ(s.Attr(3, 5), 0x1E);
}

TEST(Console, WrapsAtOnceAfterTheLastColumn) {
    Screen s;
    s.console.StartUp();
    s.console.Write(std::string(80, '=').c_str());
    EXPECT_EQ(s.Row(), 1);
    EXPECT_EQ(s.Column(), 0);
    s.console.LineEnd();  // moves one row further: an empty row after a full one
    EXPECT_EQ(s.Row(), 2);
    s.console.Write("ab");
    s.console.LineEnd();
    EXPECT_EQ(s.Row(), 3);
    EXPECT_EQ(s.Column(), 0);
    EXPECT_EQ(s.Char(2, 1), 'b');
}

TEST(Console, ScrollsAtTheBottom) {
    Screen s;
    s.console.StartUp();
    for (int i = 0; i < 25; ++i) {
        s.console.Write(std::string(1, char('A' + i)).c_str());
        s.console.LineEnd();
    }
    // 25 line ends from the top row: the first line has scrolled off.
    EXPECT_EQ(s.Row(), 24);
    EXPECT_EQ(s.Char(0, 0), 'B');
    EXPECT_EQ(s.Char(23, 0), 'Y');
    EXPECT_EQ(s.Char(24, 0), ' ');
    EXPECT_EQ(s.Attr(24, 0), 0x07);
}

TEST(Console, FailedWritesAreReportedNotShown) {
    Screen s;
    s.console.StartUp();
    EXPECT_EQ(s.console.Result(), 0);
    s.console.FailWritesWith(101);
    s.console.Write("x");
    EXPECT_EQ(s.console.Result(), 101);
    EXPECT_EQ(s.Char(0, 0), ' ');
}

// The console writes in the text mode in force when it writes, not the one it started in: from
// 40 columns to 80 (as the demo goes 40 -> 13h -> 3) and back, and 50-row screens scroll at row 49.
TEST(Console, FollowsTheTextModeSetAfterStartUp) {
    struct Case {
        uint8_t start, later;
        int columns;
    } cases[] = {{0x01, 0x03, 80}, {0x03, 0x01, 40}, {0x00, 0x02, 80}, {0x03, 0x03, 80}};
    for (auto c : cases) {
        Screen s;
        s.vga.SetMode(c.start);
        s.console.StartUp();
        s.vga.SetMode(0x13);
        s.vga.SetMode(c.later);
        SCOPED_TRACE(testing::Message() << "mode " << int(c.start) << " then " << int(c.later));
        s.console.Write(std::string(size_t(c.columns) - 1, 'a').c_str());
        EXPECT_EQ(s.Row(), 0);
        s.console.Write("bc");  // the last column, then the wrap
        EXPECT_EQ(s.Row(), 1);
        EXPECT_EQ(s.Column(), 1);
        // Cells at the new mode's stride: 'b' ends row 0, 'c' starts row 1.
        EXPECT_EQ(s.memory[0xB8000 + (c.columns - 1) * 2], 'b');
        EXPECT_EQ(s.memory[0xB8000 + c.columns * 2], 'c');
    }

    Screen s;
    s.console.StartUp();
    s.memory[BiosData::LastRow] = 49;  // as a BIOS leaves it after loading the 8-dot font
    for (int i = 0; i < 49; ++i) s.console.LineEnd();
    EXPECT_EQ(s.Row(), 49);
    s.console.Write("z");
    s.console.LineEnd();
    EXPECT_EQ(s.Row(), 49);
    EXPECT_EQ(s.Char(48, 0), 'z');
}
