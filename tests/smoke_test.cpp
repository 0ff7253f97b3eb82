/*
 * Runs the demo once with Escape already waiting, expecting exit code 0.
 */
#include <gtest/gtest.h>

#include "tests/support.h"

TEST(Demo, RunsOneFrameAndEndsWithCredits) {
    TestPc t;
    t.pc.keyboard.Push({0x01, 27});
    EXPECT_EQ(t.RunDemo(), 0);
}
