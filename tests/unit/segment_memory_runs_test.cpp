// The segment memory operations against a byte-at-a-time model, at the lengths where their
// vector code changes path (below and around 4, 8 and 16 bytes and their multiples), at the
// 64 KiB wrap of the offset, and with the bytes around each run watched.
#include <gtest/gtest.h>

#include <vector>

#include "platform/platform.h"
#include "tests/support/support.h"

namespace {

constexpr uint16_t Segment = 0x3000;
constexpr uint32_t Base = Segment * 16u;
constexpr uint32_t Watched = 0x10000 + 64;  // the segment and the next segment's first bytes

void FillWithPattern(Machine& pc) {
    for (uint32_t i = 0; i < Watched; ++i) pc.memory[Base + i] = uint8_t(i * 7 + 3);
}

std::vector<uint8_t> Window(const Machine& pc) {
    return {pc.memory.At(Base), pc.memory.At(Base) + Watched};
}

}  // namespace

TEST(SegmentMemoryRuns, AddToBytesMatchesOneByteAtATime) {
    const uint16_t offsets[] = {0, 1, 5, 317, 0xFFF0, 0xFFFF};
    std::vector<uint16_t> counts;
    for (uint16_t n = 0; n <= 49; ++n) counts.push_back(n);
    for (uint16_t n : {63, 64, 65, 319, 320, 64000, 65535}) counts.push_back(n);
    for (uint16_t offset : offsets) {
        for (uint16_t count : counts) {
            for (uint8_t value : {uint8_t(1), uint8_t(200)}) {
                TestPc t;
                FillWithPattern(t.pc);
                std::vector<uint8_t> expected = Window(t.pc);
                for (uint32_t i = 0; i < count; ++i) {
                    uint8_t& b = expected[uint16_t(offset + i)];  // the offset wraps in its segment
                    b = uint8_t(b + value);
                }
                t.Run([=] { AddToBytes(Segment, offset, count, value); });
                ASSERT_EQ(Window(t.pc), expected)
                    << "offset " << offset << ", count " << count << ", value " << int(value);
            }
        }
    }
}

TEST(SegmentMemoryRuns, FillWordsMatchesOneWordAtATime) {
    const uint16_t counts[] = {0, 1, 2, 7, 8, 9, 15, 16, 17, 32000, 32767, 32768, 40000, 65535};
    for (uint16_t count : counts) {
        for (uint16_t value : {uint16_t(0x0000), uint16_t(0x5A5A), uint16_t(0x1234)}) {
            TestPc t;
            FillWithPattern(t.pc);
            std::vector<uint8_t> expected = Window(t.pc);
            // Words past the 32768th land on the first ones again, with the same value.
            for (uint32_t i = 0; i < count && i < 0x8000; ++i) {
                expected[i * 2] = uint8_t(value);
                expected[i * 2 + 1] = uint8_t(value >> 8);
            }
            t.Run([=] { FillWords(Segment, value, count); });
            ASSERT_EQ(Window(t.pc), expected) << "count " << count << ", value " << value;
        }
    }
}

// Runs below display memory take a shorter way than the rest: whether the next picture counts as
// fresh shows which way a run took.
TEST(SegmentMemoryRuns, OnlyRunsReachingDisplayMemoryFreshenThePicture) {
    struct Case {
        uint16_t Segment, Offset, Count;
        bool Fresh;
    } cases[] = {
        {0x9001, 0xFFE0, 0x10, false},  // ends exactly where display memory begins
        {0x9001, 0xFFE0, 0x11, true},   // its last byte is the first of display memory
        {0xA000, 0x0000, 1, true},
        {0x8000, 0xFFF8, 16, false},     // wraps to the start of its segment, all far below
        {0x9FFF, 0xFFFF, 2, true},       // first byte in display memory, the second wrapped below
        {0x3000, 0x0000, 64000, false},  // the frame buffer
    };
    for (const Case& c : cases) {
        TestPc t;
        std::vector<Picture> pictures;
        t.pc.vga.OnRefresh = [&](const Picture& p) { pictures.push_back(p); };
        t.Run([&] {
            auto refresh = [&] {
                t.clock.SleepUntil(t.clock.Now() + Vga::RefreshPeriod);
                t.pc.vga.CatchUp();
            };
            refresh();  // the first picture is fresh in any case
            AddToBytes(c.Segment, c.Offset, c.Count, 1);
            refresh();
        });
        ASSERT_GE(pictures.size(), 2u);
        EXPECT_EQ(pictures.back().Fresh, c.Fresh)
            << std::hex << c.Segment << ":" << c.Offset << ", count " << c.Count;
    }
}
