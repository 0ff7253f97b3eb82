// The terminal's bytes as PC keystrokes.
#include "frontend/terminal/terminal_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds raw terminal bytes to a KeyDecoder and checks the scan codes and characters that come out.
// Feed only stores bytes; Take, given the time as a plain number, returns the keys that are
// settled by then. An Escape may begin a longer sequence, so it is held until WaitTime has passed,
// and the tests step through that wait without a real clock. Decode runs both halves for the table
// of cases.
std::vector<Keystroke> Decode(const std::string& bytes, int64_t settle = KeyDecoder::WaitTime) {
    KeyDecoder decoder("xterm-256color");
    decoder.Feed(bytes.data(), bytes.size());
    auto keys = decoder.Take(0);
    // The first Take starts the wait at 0, and this one ends it, so a held Escape is returned too.
    auto later = decoder.Take(settle);
    keys.insert(keys.end(), later.begin(), later.end());
    return keys;
}

struct Case {
    const char* Name;
    std::string Bytes;
    // The character is 0 for keys that have none, such as arrows, and the scan code is 0 for
    // characters such as é that come without a key.
    std::vector<std::pair<int, int>> Keys;  // (scan, char)
};

// GoogleTest finds this by its name and the type's namespace, and prints a failing case by name
// rather than as raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.Name;
}

class TerminalKeys : public testing::TestWithParam<Case> {};

TEST_P(TerminalKeys, ArriveAsThePcKeystroke) {
    const Case& c = GetParam();
    std::vector<std::pair<int, int>> got;
    for (Keystroke k : Decode(c.Bytes)) got.emplace_back(k.Scan, k.Char);
    EXPECT_EQ(got, c.Keys);
}

// The names become part of the test names, so they must be unique and made of letters and digits.
// Where a hex escape is followed by a letter that is also a hex digit, the literal is split, or
// the letter would be read into the escape.
INSTANTIATE_TEST_SUITE_P(
    Bytes, TerminalKeys,
    testing::Values(
        Case{"LoneEscape", "\x1b", {{0x01, 27}}},
        Case{"ArrowsNormalAndApplication",
             "\x1b[A\x1bOB\x1b[D\x1b[C",
             {{0x48, 0}, {0x50, 0}, {0x4B, 0}, {0x4D, 0}}},
        Case{"EditingKeys",
             "\x1b[H\x1b[F\x1b[5~\x1b[6~\x1b[2~\x1b[3~\x1b[1~\x1b[4~",
             {{0x47, 0},
              {0x4F, 0},
              {0x49, 0},
              {0x51, 0},
              {0x52, 0},
              {0x53, 0},
              {0x47, 0},
              {0x4F, 0}}},
        Case{"FunctionKeys",
             "\x1bOP\x1bOS\x1b[15~\x1b[21~\x1b[23~\x1b[24~",
             {{0x3B, 0}, {0x3E, 0}, {0x3F, 0}, {0x44, 0}, {0x85, 0}, {0x86, 0}}},
        Case{"ModifiedArrowIsStillTheArrow", "\x1b[1;5A", {{0x48, 0}}},
        Case{"EnterBackspaceTab", "\r\x7f\t", {{0x1C, 13}, {0x0E, 8}, {0x0F, 9}}},
        Case{"CtrlLetters", "\x03\x01\x1a", {{0x2E, 3}, {0x1E, 1}, {0x2C, 26}}},
        Case{"Printable",
             "aZ 7~",
             {{0x1E, 'a'}, {0x2C, 'Z'}, {0x39, ' '}, {0x08, '7'}, {0x29, '~'}}},
        Case{"Cp437Characters", "\xc3\xa9\xc2\xa3\xe2\x96\x91", {{0, 0x82}, {0, 0x9C}, {0, 0xB0}}},
        Case{"UnmappedCharacterSkipped",
             "\xe2\x82\xac"
             "a",
             {{0x1E, 'a'}}},
        Case{"AltLetterIsExtended", "\x1bx", {{0x2D, 0}}}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.Name); });

TEST(TerminalKeyDecoder, HoldsAnEscapeUntilTheWaitPasses) {
    KeyDecoder decoder("xterm");
    decoder.Feed("\x1b", 1);
    // Feed is given no time, so the wait counts from this Take, at 1000.
    EXPECT_TRUE(decoder.Take(1000).empty());
    EXPECT_TRUE(decoder.Holding());
    EXPECT_TRUE(decoder.Take(1000 + KeyDecoder::WaitTime - 1).empty());
    // The wait is over at exactly WaitTime, not one unit later; the Take just before shows the
    // other side of the limit.
    auto keys = decoder.Take(1000 + KeyDecoder::WaitTime);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].Char, 27);
    EXPECT_FALSE(decoder.Holding());
}

TEST(TerminalKeyDecoder, ASequenceSplitAcrossReadsIsOneKey) {
    KeyDecoder decoder("xterm");
    decoder.Feed("\x1b", 1);
    EXPECT_TRUE(decoder.Take(0).empty());
    decoder.Feed("[", 1);
    EXPECT_TRUE(decoder.Take(10).empty());
    decoder.Feed("B", 1);
    auto keys = decoder.Take(20);
    // One key only: the Escape held since the first Take has become part of the arrow and is not
    // returned by itself as well.
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].Scan, 0x50);
    EXPECT_EQ(keys[0].Char, 0);
}

}  // namespace

namespace {
// Ctrl-S alone stands in for Pause; other Ctrl letters and a plain s stay the demo's keys.
TEST(TerminalKeyDecoder, CtrlSIsThePauseKey) {
    std::vector<bool> pause;
    for (Keystroke k : Decode("\x13s\x11\x03")) pause.push_back(IsPauseKey(k));
    // Four bytes must give four keys, so a dropped or merged one fails here as well as a wrong
    // answer.
    EXPECT_EQ(pause, (std::vector<bool>{true, false, false, false}));
}
}  // namespace
