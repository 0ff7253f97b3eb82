// Pause on the virtual PC: the program is held at its keyboard poll, the display shows the frame
// last copied, no time passes, and afterwards the demo goes on exactly where it stopped.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <thread>
#include <vector>

#include "program/driver/driver.h"
#include "tests/support/support.h"
#include "virtual_pc/machine.h"

namespace {

// The demo from fixed start angles; Pause is pressed in pass pauseAt, and the hold is ended by
// the key `resume` after `waits` waits (or by a break).
struct PausedRun {
    int pauseAt = -1, waits = 3, escapeAt = 12;
    bool breakInPause = false;

    std::vector<Picture> pictures;               // every fresh mode 13h picture, in order
    std::array<uint8_t, 64000> copiedAtPause{};  // display memory in the pass that met the Pause
    int passes = 0, waited = 0, picturesAtPause = -1;
    bool inHold = false;  // each wait is followed by a poll of the hold's own
    int64_t heldAt = -1;
    bool timeMovedWhileHeld = false, pictureWhileHeld = false;
    int code = -1;
    int64_t endTime = 0;

    template <typename Pc>
    void Go(Pc& t) {
        for (uint16_t a : {10, 200, 37}) t.pc.random.Force(a);
        t.pc.vga.OnRefresh = [&](const Picture& p) {
            if (waited > 0 && t.pc.keyboard.Paused()) pictureWhileHeld = true;
            if (p.Fresh && p.Graphics) pictures.push_back(p);
        };
        t.pc.OnKeyboardPoll = [&] {
            if (inHold) {
                inHold = false;
                return;
            }
            ++passes;
            if (passes == pauseAt) {
                std::memcpy(copiedAtPause.data(), t.pc.memory.At(Vga::GraphicsMemory), 64000);
                t.pc.keyboard.PressPause();
            }
            if (passes == escapeAt) t.pc.keyboard.Push({0x01, 27});
        };
        t.pc.OnKeyboardWait = [&] {
            inHold = true;
            if (waited++ == 0) {
                heldAt = t.pc.clock.Now();
                picturesAtPause = int(pictures.size());
            }
            if (t.pc.clock.Now() != heldAt) timeMovedWhileHeld = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (waited == waits) {
                if (breakInPause)
                    t.pc.keyboard.RaiseBreak();
                else
                    t.pc.keyboard.Push({0x01, 27});  // Escape: swallowed, so the demo goes on
            }
        };
        code = t.RunDemo();
        endTime = t.pc.clock.Now();
    }
};

struct RealPc {
    RealClock clock;
    Machine pc{clock};
    int RunDemo() { return RunProgram(pc, MainProgram); }
};

}  // namespace

TEST(Pause, HoldsTheDemoWithNoTimePassingAndGoesOnWhereItStopped) {
    TestPc plain;
    PausedRun reference;
    reference.Go(plain);
    ASSERT_EQ(reference.code, 0);

    TestPc t;
    PausedRun run;
    run.pauseAt = 5;
    run.Go(t);
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.waited, 3);
    EXPECT_FALSE(run.timeMovedWhileHeld);
    EXPECT_FALSE(run.pictureWhileHeld);
    // While the demo is held the screen shows the frame that the pass which met the Pause copied.
    ASSERT_GT(run.picturesAtPause, 0);
    EXPECT_TRUE(run.pictures[size_t(run.picturesAtPause - 1)].Pixels == run.copiedAtPause);
    // Escape ended the pause and was swallowed: the demo ran to the Escape of pass 12. Frame for
    // frame, and refresh for refresh, it is the run without the pause.
    ASSERT_EQ(run.pictures.size(), reference.pictures.size());
    for (size_t i = 0; i < run.pictures.size(); ++i) {
        EXPECT_EQ(run.pictures[i].Refresh, reference.pictures[i].Refresh) << i;
        EXPECT_TRUE(run.pictures[i].Pixels == reference.pictures[i].Pixels) << i;
    }
    EXPECT_EQ(run.endTime, reference.endTime);
}

// On the real clock too the pause leaves no gap: the refresh after the held one is the next.
// Seen from the program's side while it is held, the clock reads the same at every wait and no
// picture comes, though the waits take some 200 ms of the host's time.
TEST(Pause, RealClockLeavesThePauseOut) {
    // On the real clock a busy host may wake the program a refresh late, which the pause has no
    // part in: a few tries, the last one judged. Pause time that was not left out would show as
    // the 14 refreshes it took in every one of them.
    PausedRun run;
    size_t held = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        RealPc t;
        run = PausedRun();
        run.pauseAt = 3;
        run.escapeAt = 6;
        run.waits = 10;  // some 200 ms, 14 refreshes
        auto start = std::chrono::steady_clock::now();
        run.Go(t);
        EXPECT_EQ(run.code, 0);
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
        EXPECT_EQ(run.waited, 10);
        EXPECT_FALSE(run.timeMovedWhileHeld);
        EXPECT_FALSE(run.pictureWhileHeld);
        held = size_t(run.picturesAtPause);
        ASSERT_TRUE(held > 0 && held < run.pictures.size());
        if (run.pictures[held].Refresh == run.pictures[held - 1].Refresh + 1) break;
    }
    EXPECT_EQ(run.pictures[held].Refresh, run.pictures[held - 1].Refresh + 1);
    // Some 8 refreshes of the demo's own (a late wake-up on a busy host may add one or two), not
    // the 14 more that the pause took.
    EXPECT_LT(run.endTime, 16 * Vga::RefreshPeriod);
}

TEST(Pause, BreakDuringThePauseEndsTheDemo) {
    TestPc t;
    PausedRun run;
    run.pauseAt = 2;
    run.breakInPause = true;
    run.Go(t);
    EXPECT_EQ(run.code, 255);
    EXPECT_EQ(run.passes, 2);  // acted on in the pass that was held
}

// Held, either host clock stands still and a sleep returns at once (the wait for input is the
// front end's, not the clock's); released, it goes on from where it stood.
TEST(Pause, AHeldClockStandsStillAndDoesNotSleep) {
    VirtualClock virtualClock;
    RealClock realClock;
    for (Clock* clock : {static_cast<Clock*>(&virtualClock), static_cast<Clock*>(&realClock)}) {
        SCOPED_TRACE(clock == &realClock ? "real clock" : "virtual clock");
        clock->SleepUntil(clock->Now() + 1'000'000);
        clock->Hold();
        int64_t at = clock->Now();
        auto start = std::chrono::steady_clock::now();
        clock->SleepUntil(at + 1'000'000'000);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
        EXPECT_EQ(clock->Now(), at);
        clock->Release();
        int64_t after = clock->Now();
        EXPECT_GE(after, at);
        EXPECT_LT(after, at + 500'000'000);
    }
}
