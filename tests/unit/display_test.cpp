/*
 * Checks the drawing surface, retrace wait, palette and frame buffer routines against a simulated
 * PC. Each case builds a fresh TestPc, calls the routines inside its Run, and then compares
 * emulated memory, clock, DAC or heap state with expected values. Memory checks also cover bytes
 * just outside a surface, so a fill or copy one byte too long fails.
 */
#include "program/display/display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "tests/support/support.h"

namespace {

constexpr uint16_t Surface = 0x3000;
// A segment counts 16-byte units, so 0x3000 starts at linear address 0x30000.
constexpr uint32_t Base = Surface * 16u;

std::array<uint8_t, 3> Entry(const Vga& vga, int i) {
    return {vga.Dac()[i * 3], vga.Dac()[i * 3 + 1], vga.Dac()[i * 3 + 2]};
}

}  // namespace

TEST(Display, ClearFillsTheSurfaceAndNothingBeyond) {
    for (uint8_t colour : {0, 255, 0x5A}) {
        TestPc t;
        // 0x11 differs from all three colours, so a byte the clear misses lowers the count below
        // 64000.
        std::fill_n(t.pc.memory.At(Base - 16), 64000 + 32, 0x11);
        t.Run([&] { ClearBuffer(colour, Surface); });
        EXPECT_EQ(t.pc.memory[Base - 1], 0x11);
        EXPECT_EQ(t.pc.memory[Base + 64000], 0x11);
        EXPECT_EQ(std::count(t.pc.memory.At(Base), t.pc.memory.At(Base + 64000), colour), 64000);
    }
}

TEST(Display, CopyMovesExactlyOneSurface) {
    TestPc t;
    constexpr uint16_t To = 0x5000;
    for (uint32_t i = 0; i < 64000; ++i) t.pc.memory[Base + i] = uint8_t(i * 7 + i / 320);
    // Unequal bytes follow the two surfaces: copying one byte too many would replace 0x33 with
    // 0xEE.
    t.pc.memory[Base + 64000] = 0xEE;
    t.pc.memory[To * 16u + 64000] = 0x33;
    std::vector<uint8_t> before(t.pc.memory.At(Base), t.pc.memory.At(Base + 64001));
    t.Run([&] { CopyBuffer(Surface, To); });
    EXPECT_TRUE(std::equal(before.begin(), before.end() - 1, t.pc.memory.At(To * 16u)));
    // Compares all 64001 bytes, so the source and the byte after it must be unchanged.
    EXPECT_TRUE(std::equal(before.begin(), before.end(), t.pc.memory.At(Base)));
    EXPECT_EQ(t.pc.memory[To * 16u + 64000], 0x33);
}

TEST(Display, WaitRetraceReturnsAtTheStartOfTheNextRetrace) {
    // Entered inside a retrace, it lets that one end and waits for the next; entered between
    // two, it returns at the first.
    struct Case {
        int64_t at;
        int64_t returns;
    } cases[] = {
        {2 * Vga::RefreshPeriod + 100, 3 * Vga::RefreshPeriod},
        {2 * Vga::RefreshPeriod + Vga::RetraceLength + 100, 3 * Vga::RefreshPeriod},
        {3 * Vga::RefreshPeriod - 1, 3 * Vga::RefreshPeriod},
    };
    for (auto c : cases) {
        TestPc t;
        int64_t returned = 0;
        t.Run([&] {
            t.clock.SleepUntil(c.at);
            WaitRetrace();
            returned = t.clock.Now();
        });
        EXPECT_EQ(returned, c.returns) << c.at;
    }
}

TEST(Display, FacePaletteIsARampFromBlueToRedThenFullBlue) {
    TestPc t;
    t.Run([&] {
        SetVideoMode(0x13);
        LoadFacePalette();
    });
    using C = std::array<uint8_t, 3>;
    // Entry i holds red 4i and blue 63 - 4i: entry 8 gives 32 and 31.
    EXPECT_EQ(Entry(t.pc.vga, 1), (C{4, 0, 59}));
    EXPECT_EQ(Entry(t.pc.vga, 2), (C{8, 0, 55}));
    EXPECT_EQ(Entry(t.pc.vga, 8), (C{32, 0, 31}));
    EXPECT_EQ(Entry(t.pc.vga, 15), (C{60, 0, 3}));
    EXPECT_EQ(Entry(t.pc.vga, 16), (C{0, 0, 63}));  // 64 and -1 sent, six bits kept
    const auto& standard = Vga::DefaultPalette();
    // Entries 0 and 17 border the ramp, so they catch a load that starts early or runs on.
    for (int i : {0, 17, 21, 100, 255})
        EXPECT_EQ(Entry(t.pc.vga, i),
                  (C{standard[i * 3], standard[i * 3 + 1], standard[i * 3 + 2]}));
}

TEST(Display, FrameBufferIsTheHeapsFirstBlockAndGoesBack) {
    TestPc t;
    t.Run([&] {
        AllocateBuffer();
        // With offset 0, the segment alone is enough to address the buffer.
        EXPECT_EQ(BackBuffer.Offset, 0);
        EXPECT_EQ(BufferSegment, BackBuffer.Segment);
        EXPECT_EQ(t.pc.heap.BlocksInUse(), 1);
        ReleaseBuffer();
        EXPECT_EQ(t.pc.heap.BlocksInUse(), 0);
        EXPECT_EQ(BufferSegment, BackBuffer.Segment);  // kept, though nothing uses it now
    });
}
