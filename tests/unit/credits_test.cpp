/*
 * Checks the closing credits cell by cell, as text, character bytes and colours, in text memory
 * after a run. The expected screens are built from UTF-8 rows and compared with what TextScreen
 * reads back. Some tests run the whole demo with Escape waiting; others call WriteCredits alone,
 * to control the colour or make the console fail.
 */
#include "program/driver/credits.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/support/support.h"

namespace {

// 7 + 66 + 7 = 80 columns: the row must be exactly full for the wrap that leaves row 1 empty.
const std::string Rule1 = "▄  ▄▄  " + [] {
    std::string s;
    for (int i = 0; i < 66; ++i) s += "▄";
    return s;
}() + "  ▄▄  ▄";
const std::string Rule6 = [] {
    std::string s;
    for (int i = 0; i < 80; ++i) s += "▄";
    return s;
}();
const std::string Banner = std::string(20, ' ') + "Copper Heron Is proudly presents a cube";
const std::string Code = std::string(29, ' ') + "Code∙∙∙∙∙∙∙∙∙∙Quillon";
const std::string Group = std::string(28, ' ') + "-=≡ Copper Heron Is ≡=-";
const std::string Members =
    "  Quillon/code ■ Tinderbox/artist ■ Gusto/sysop ■ Zephyra/artist ■ Corvex/code";

// Ends each row with a newline and pads with empty rows to the 25 of the text screen.
std::string Screen(std::initializer_list<std::string> rows) {
    std::string s;
    int n = 0;
    for (const auto& r : rows) s += r + "\n", ++n;
    for (; n < 25; ++n) s += "\n";
    return s;
}

// Two bytes a cell: byte 0 is the character, 1 its colour. Row 4, column 33 starts at 0xB8000 +
// 706.
uint8_t Cell(const TestPc& t, int row, int column, int byte) {
    return t.pc.memory[0xB8000 + (row * 80 + column) * 2 + byte];
}

}  // namespace

// Started from a 40-column text mode too, the credits land on the 80-column screen of mode 3.
class CreditsFrom : public ::testing::TestWithParam<int> {};

TEST_P(CreditsFrom, ScreenAfterANormalRun) {
    TestPc t;
    t.pc.vga.SetMode(uint8_t(GetParam()));
    t.pc.keyboard.Push({0x01, 27});
    ASSERT_EQ(t.RunDemo(), 0);
    EXPECT_EQ(t.pc.vga.Mode(), 3);
    // The two full-width rules wrap by themselves, which leaves the empty rows 1 and 11.
    EXPECT_EQ(TextScreen(t.pc),
              Screen({Rule1, "", Banner, "", Code, "", Group, "", Members, "", Rule6, ""}));
    EXPECT_EQ(t.pc.memory[BiosData::CursorRow], 12);
    EXPECT_EQ(t.pc.memory[BiosData::CursorColumn], 0);
    // Code page 437 bytes, in the colour the console found at start-up.
    EXPECT_EQ(Cell(t, 0, 0, 0), 0xDC);
    // Column 33 follows 29 spaces and the four letters of "Code", so it holds the first dot.
    EXPECT_EQ(Cell(t, 4, 33, 0), 0xF9);
    EXPECT_EQ(Cell(t, 6, 30, 0), 0xF0);
    EXPECT_EQ(Cell(t, 8, 15, 0), 0xFE);
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column) ASSERT_EQ(Cell(t, row, column, 1), 0x07);
    EXPECT_TRUE(t.pc.StandardOutput.empty());  // the console is the screen, not stdout
}

INSTANTIATE_TEST_SUITE_P(StartMode, CreditsFrom, ::testing::Values(0x03, 0x01, 0x00),
                         [](const auto& info) { return "Mode" + std::to_string(info.param); });

TEST(Credits, WrittenInTheRecordedTextColour) {
    TestPc t;
    // Set before the run, because the colour is taken at start-up. Blink, the top bit, is dropped:
    // 0x9E becomes 0x1E.
    t.pc.memory[0xB8001] = 0x9E;  // the cell at the cursor when the program starts
    t.Run([] { WriteCredits(); });
    EXPECT_EQ(Cell(t, 0, 0, 1), 0x1E);
    EXPECT_EQ(Cell(t, 10, 79, 1), 0x1E);
}

TEST(Credits, BreakAfterEscapeStopsAtTheNextLineEnd) {
    TestPc t;
    t.pc.keyboard.Push({0x01, 27});
    // Raised at the switch back to text mode, so the break is pending when the credits begin. The
    // first rule still appears and wraps to row 1, its line end moves to row 2, and ^C lands
    // there.
    t.pc.vga.OnModeSet = [&](uint8_t mode) {
        if (mode == 3) t.pc.keyboard.RaiseBreak();
    };
    EXPECT_EQ(t.RunDemo(), 255);
    EXPECT_EQ(TextScreen(t.pc), Screen({Rule1, "", "^C"}));
    EXPECT_EQ(t.pc.memory[BiosData::CursorRow], 3);
}

// The error number becomes the exit code, in place of the 0 from Halt at the end of RunBody.
TEST(Credits, FailedConsoleWriteEndsWithItsErrorNumber) {
    TestPc t;
    t.pc.console.FailWritesWith(101);
    EXPECT_EQ(t.Run([] { WriteCredits(); }), 101);
    EXPECT_TRUE(std::regex_match(
        t.pc.StandardOutput, std::regex("Runtime error 101 at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n")));
    EXPECT_EQ(TextScreen(t.pc), Screen({}));
}
