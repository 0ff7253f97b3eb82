#include "program/driver/driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <regex>
#include <set>
#include <vector>

#include "platform/platform.h"
#include "program/display/display.h"
#include "program/geometry/cube.h"
#include "program/geometry/sine_table.h"
#include "tests/support/support.h"

namespace {

// Runs the demo with keys typed before given passes (pass 0: before the program starts).
struct DemoRun {
    TestPc t;
    std::multimap<int, Keystroke> keys;
    std::optional<int> breakAt;
    int passes = 0;
    int frames = 0;
    std::vector<uint8_t> lastKeyAtPoll;  // LastKey as each pass's poll found it
    int code = -1;

    DemoRun& Key(int pass, Keystroke k) {
        keys.emplace(pass, k);
        return *this;
    }
    DemoRun& Go() {
        for (auto [p, k] : keys)
            if (p == 0) t.pc.keyboard.Push(k);
        t.pc.OnKeyboardPoll = [this] {
            lastKeyAtPoll.push_back(LastKey);
            ++passes;
            auto [from, to] = keys.equal_range(passes);
            for (auto it = from; it != to; ++it) t.pc.keyboard.Push(it->second);
            if (breakAt && passes == *breakAt) t.pc.keyboard.RaiseBreak();
            if (passes > 1000) t.pc.keyboard.Push({0x01, 27});  // a runaway loop ends here
        };
        t.pc.vga.OnRefresh = [this](const Picture& p) { frames += p.Graphics && p.Fresh; };
        code = t.RunDemo();
        return *this;
    }
};

constexpr Keystroke Esc{0x01, 27};
Keystroke Char(char c) {
    return {0x1E, uint8_t(c)};
}

}  // namespace

TEST(FrameLoop, EndsInThePassThatReadsEscapeAndNoOther) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, Keystroke>> keys;
        int passes;
    } cases[] = {
        {"escape typed during start-up", {{0, Esc}}, 1},
        {"two characters ahead of it", {{0, Char('a')}, {0, Char('b')}, {0, Esc}}, 3},
        {"typed later", {{5, Esc}}, 5},
        {"Ctrl-C is an ordinary key", {{2, {0x2E, 3}}, {4, Esc}}, 4},
        {"an extended key costs two passes", {{1, {0x48, 0}}, {1, Esc}}, 3},
        {"a second code of 27 ends it too", {{1, {0x1B, 0}}}, 2},
        {"a full buffer drops the sixteenth", {}, 16},
    };
    for (auto& c : cases) {
        DemoRun r;
        for (auto [p, k] : c.keys) r.Key(p, k);
        if (c.keys.empty()) {
            for (int i = 0; i < 15; ++i) r.Key(0, Char('x'));
            r.Key(0, Esc);  // dropped: the loop goes on until the Escape typed later
            r.Key(16, Esc);
        }
        r.Go();
        EXPECT_EQ(r.code, 0) << c.name;
        EXPECT_EQ(r.passes, c.passes) << c.name;
        EXPECT_EQ(r.frames, c.passes) << c.name;  // one frame presented per pass
    }
}

TEST(FrameLoop, LastKeyHoldsEachCharacterInTurn) {
    DemoRun r;
    r.Key(0, {0x48, 0}).Key(0, Char('q')).Key(3, Esc).Go();
    // Each poll sees what the previous pass read: nothing yet, 0, the scan code, 'q'.
    EXPECT_EQ(r.lastKeyAtPoll, (std::vector<uint8_t>{0, 0, 0x48, 'q'}));
}

TEST(FrameLoop, FirstFrameShowsTheStartAnglesAdvancedOnce) {
    DemoRun r;
    for (uint16_t a : {7, 7, 7}) r.t.pc.random.Force(a);  // all three may be equal
    r.Key(0, Esc).Go();
    EXPECT_EQ(AngleX, 10);
    EXPECT_EQ(AngleY, 8);
    EXPECT_EQ(AngleZ, 9);
    EXPECT_EQ(CameraZ, -350);
}

// The start angles come from the generator seeded from the time of day: every start time gives
// angles of its own, each in 0..254, and the three are drawn apart.
TEST(StartUp, StartAnglesDifferWithTheTimeOfDayAndStayBelow255) {
    std::set<std::array<int, 3>> triples;
    std::array<std::set<int>, 3> seen;
    int starts = 0, allEqual = 0;
    for (uint8_t hour : {0, 7, 13, 23})
        for (uint8_t minute : {0, 17, 42})
            for (uint8_t second : {0, 11, 29, 59})
                for (uint8_t hundredths : {0, 1, 33, 66, 99}) {
                    DemoRun r;
                    r.t.pc.random.Clock = [=] {
                        return RandomGenerator::TimeOfDay{hour, minute, second, hundredths};
                    };
                    r.Key(0, Esc).Go();
                    ASSERT_EQ(r.code, 0);
                    // The one frame shows them advanced once, by 3, 1 and 2.
                    std::array<int, 3> start = {uint8_t(AngleX - 3), uint8_t(AngleY - 1),
                                                uint8_t(AngleZ - 2)};
                    for (int axis = 0; axis < 3; ++axis) {
                        EXPECT_LE(start[axis], 254) << int(hour) << ":" << int(minute) << ":"
                                                    << int(second) << "." << int(hundredths);
                        seen[axis].insert(start[axis]);
                    }
                    allEqual += start[0] == start[1] && start[1] == start[2];
                    triples.insert(start);
                    ++starts;
                }
    EXPECT_EQ(triples.size(), size_t(starts));  // no two start times alike
    for (const auto& values : seen) EXPECT_GT(values.size(), 120u) << "of 255 from 240 starts";
    EXPECT_LT(allEqual, 3);
}

// Through the platform: Random(n) lies in 0..n-1 and reaches all of it, whatever the seed.
TEST(StartUp, RandomNumbersCoverTheirRangeAndNoMore) {
    for (uint16_t range : {1, 2, 7, 255, 256}) {
        TestPc t;
        int hundredths = 0;
        t.pc.random.Clock = [&] {
            return RandomGenerator::TimeOfDay{8, 15, 42, uint8_t(hundredths++ % 100)};
        };
        std::vector<int> count(range + 1);
        t.Run([&] {
            for (int seed = 0; seed < 100; ++seed) {
                Randomize();
                for (int i = 0; i < 50 * range; ++i) ++count[std::min<int>(Random(range), range)];
            }
        });
        SCOPED_TRACE(range);
        EXPECT_EQ(count[range], 0);  // never n itself
        for (int v = 0; v < range; ++v) EXPECT_GT(count[v], 0) << v;
    }
}

TEST(StartUp, RunsInOrderAndLoadsThePaletteAfterTheModeSet) {
    DemoRun r;
    std::vector<uint8_t> modes;
    bool readyAtModeSet = false;
    r.t.pc.vga.OnModeSet = [&](uint8_t mode) {
        modes.push_back(mode);
        // The table is built and the angles drawn while the display is still in text mode.
        if (mode == 0x13)
            readyAtModeSet = SineTable[64] == 256 && CameraZ == -350 && BufferSegment != 0 &&
                             r.t.pc.heap.BlocksInUse() == 1;
    };
    r.t.pc.vga.OnRefresh = nullptr;
    r.Key(0, Esc);
    r.Go();
    EXPECT_EQ(modes, (std::vector<uint8_t>{0x13, 3}));
    EXPECT_TRUE(readyAtModeSet);
    EXPECT_EQ(r.t.pc.heap.BlocksInUse(), 0);  // given back at shutdown
}

TEST(StartUp, PresentedFramesShowTheFaceRamp) {
    TestPc t;
    t.pc.keyboard.Push(Esc);
    std::vector<Picture> frames;
    t.pc.vga.OnRefresh = [&](const Picture& p) {
        if (p.Graphics && p.Fresh) frames.push_back(p);
    };
    EXPECT_EQ(t.RunDemo(), 0);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].Dac[1 * 3 + 2], 59);
    EXPECT_EQ(frames[0].Dac[16 * 3 + 2], 63);
    EXPECT_EQ(frames[0].Pixels[0], 0);  // the corner is never covered
}

TEST(Failure, NoMemoryForTheFrameReports203AndLeavesTextMode) {
    for (uint32_t capacity : {0u, 1000u, 63999u}) {
        TestPc t;
        t.pc.heap.SetCapacity(capacity);
        std::vector<uint8_t> modes;
        t.pc.vga.OnModeSet = [&](uint8_t m) { modes.push_back(m); };
        EXPECT_EQ(t.RunDemo(), 203);
        EXPECT_TRUE(std::regex_match(
            t.pc.StandardOutput, std::regex("Runtime error 203 at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n")))
            << t.pc.StandardOutput;
        EXPECT_TRUE(modes.empty());
        EXPECT_EQ(t.pc.vga.Mode(), 3);
        EXPECT_EQ(SineTable[64], 0);  // nothing after the allocation ran
        EXPECT_EQ(TextScreen(t.pc), std::string(25, '\n'));
    }
    TestPc enough;
    enough.pc.heap.SetCapacity(64000);
    enough.pc.keyboard.Push(Esc);
    EXPECT_EQ(enough.RunDemo(), 0);
}

TEST(Failure, BreakDuringTheLoopEndsAt255InGraphicsMode) {
    DemoRun r;
    r.breakAt = 3;
    r.Key(1, Char('a')).Key(3, Char('b')).Go();
    EXPECT_EQ(r.code, 255);
    EXPECT_EQ(r.passes, 3);
    EXPECT_EQ(r.t.pc.vga.Mode(), 0x13);
    EXPECT_EQ(r.t.pc.keyboard.Waiting(), 0);  // the waiting keys were discarded
    EXPECT_EQ(r.t.pc.heap.BlocksInUse(), 1);  // no shutdown: the buffer was not given back
    EXPECT_TRUE(r.t.pc.StandardOutput.empty());
}
