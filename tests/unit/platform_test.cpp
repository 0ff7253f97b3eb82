/*
 * Checks the platform layer's memory helpers and its run-time error handling by running small
 * programs on a virtual PC and then inspecting its memory, exit code and standard output.
 */
#include "platform/platform.h"

#include <gtest/gtest.h>

#include "tests/support/support.h"

// Offsets wrap within their segment, as the processor's 16-bit index registers do.
TEST(SegmentMemory, AddsWrapInByteAndOffset) {
    TestPc t;
    uint32_t base = 0x3000 * 16u;
    t.pc.memory[base + 0xFFFF] = 250;
    t.pc.memory[base] = 255;
    t.pc.memory[base + 1] = 1;
    t.pc.memory[base + 0x10000] = 77;  // the next segment's territory: not ours
    // Two bytes get 6 added: 250 + 6 wraps to 0, and 255 + 6 to 5 at offset 0.
    t.Run([] { AddToBytes(0x3000, 0xFFFF, 2, 6); });
    EXPECT_EQ(t.pc.memory[base + 0xFFFF], 0);
    EXPECT_EQ(t.pc.memory[base], 5);
    EXPECT_EQ(t.pc.memory[base + 1], 1);
    EXPECT_EQ(t.pc.memory[base + 0x10000], 77);
}

TEST(SegmentMemory, WordsAreStoredLowByteFirst) {
    TestPc t;
    t.Run([] { FillWords(0x3000, 0x1234, 2); });
    uint32_t base = 0x3000 * 16u;
    EXPECT_EQ(t.pc.memory[base], 0x34);
    EXPECT_EQ(t.pc.memory[base + 1], 0x12);
    EXPECT_EQ(t.pc.memory[base + 3], 0x12);
    EXPECT_EQ(t.pc.memory[base + 4], 0);
}

TEST(RunTimeError, ReportHasTheFixedForm) {
    // The code is padded to three digits, the address to four uppercase hexadecimal ones.
    EXPECT_EQ(RunErrorReport(203, 0x0000, 0x1A2F), "Runtime error 203 at 0000:1A2F.\r\n");
    EXPECT_EQ(RunErrorReport(5, 0xBEEF, 0x0001), "Runtime error 005 at BEEF:0001.\r\n");
}

TEST(RunTimeError, GivingBackAForeignBlockEndsTheProgram) {
    TestPc t;
    EXPECT_EQ(t.Run([] { HeapFree({0, 0x2000}, 64000); }), 204);
    // Only the start is compared, because the address that follows is not fixed.
    EXPECT_EQ(t.pc.StandardOutput.rfind("Runtime error 204 at ", 0), 0u);
}
