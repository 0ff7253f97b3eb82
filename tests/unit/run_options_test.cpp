// The run options that cube-capture and the web page share: what they take and what they refuse.
#include "port/run_options.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Hands text to ParseAngles and ParseWhole and checks both the verdict and the numbers they store
// through their last argument. Angles must be exactly three unsigned decimal numbers from 0 to 254
// with a single comma between them, while a whole number must lie within the limits the caller
// passes, both ends included.
TEST(RunOptions, AnglesAreThreeWholeNumbersUpTo254) {
    const struct {
        const char* text;
        bool taken;
        int x, y, z;
    } cases[] = {
        {"0,0,0", true, 0, 0, 0},    {"254,1,99", true, 254, 1, 99},
        {"255,0,0", false, 0, 0, 0}, {"1,2", false, 0, 0, 0},
        {"1,2,3,4", false, 0, 0, 0}, {"1,,3", false, 0, 0, 0},
        {",1,2", false, 0, 0, 0},    {"1,2,", false, 0, 0, 0},
        {"-1,0,0", false, 0, 0, 0},  {"1, 2,3", false, 0, 0, 0},
        {"+1,2,3", false, 0, 0, 0},  {"1,2,3x", false, 0, 0, 0},
        {"", false, 0, 0, 0},        {"99999999999999999999,0,0", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // No accepted case contains a 7, so a parser that reports success without storing an angle
        // is caught.
        uint8_t angles[3] = {7, 7, 7};
        ASSERT_EQ(ParseAngles(c.text, angles), c.taken);
        if (c.taken) {
            EXPECT_EQ(angles[0], c.x);
            EXPECT_EQ(angles[1], c.y);
            EXPECT_EQ(angles[2], c.z);
        }
    }
}

TEST(RunOptions, WholeNumbersWithinTheirRange) {
    long n = -5;
    EXPECT_TRUE(ParseWhole("1", 1, MostFrames, n));
    EXPECT_EQ(n, 1);
    EXPECT_TRUE(ParseWhole(std::to_string(MostFrames), 1, MostFrames, n));
    EXPECT_EQ(n, MostFrames);
    for (const char* wrong : {"0", "100000001", "", "1.5", "1e3", " 1", "1 ", "0x10"}) {
        SCOPED_TRACE(wrong);
        // Set again for each text, as -5 lies outside the permitted range and so cannot be
        // mistaken for a parsed number.
        n = -5;
        EXPECT_FALSE(ParseWhole(wrong, 1, MostFrames, n));
        EXPECT_EQ(n, -5) << "a refused number is not stored";
    }
}

}  // namespace
