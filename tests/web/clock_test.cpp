// The page's real clock, on a simulated browser whose animation frames come at a display's rate:
// the demo keeps its 70.086 frames a second, model time never runs ahead of real time, and after
// a long stall it skips ahead.
#include <gtest/gtest.h>

#include <algorithm>

#include "frontend/web/browser_clock.h"
#include "program/driver/driver.h"
#include "virtual_pc/machine.h"

namespace {

constexpr int64_t Second = 1'000'000'000;

struct SimulatedBrowser {
    int64_t real = 0;
    int64_t frameLength;              // the display's refresh period
    int64_t stallAt = -1, stall = 0;  // one wait that takes this long (a hidden tab)
    int yields = 0;
    int presented = 0;  // yields with a new frame of the demo to show
    int freshSinceYield = 0;
    int mostFreshPerYield = 0;  // after the first second
    BrowserClock* clock = nullptr;
    int64_t mostAhead = INT64_MIN;  // model time minus real time, at its most

    BrowserTime Time() {
        return {[this] { return real; },
                [this] {
                    if (freshSinceYield) ++presented;
                    if (real > Second)
                        mostFreshPerYield = std::max(mostFreshPerYield, freshSinceYield);
                    freshSinceYield = 0;
                },
                [this](double milliseconds) {
                    ++yields;
                    int64_t earliest =
                        real + (milliseconds > 25 ? int64_t((milliseconds - 20) * 1e6) : 0);
                    real = (earliest / frameLength + 1) * frameLength;
                    if (stallAt >= 0 && real >= stallAt) {
                        real += stall;
                        stallAt = -1;
                    }
                }};
    }
};

struct Outcome {
    int frames = 0;
    SimulatedBrowser browser;
};

// Runs the demo for `seconds` of real time on a display of `hz`.
void RunFor(Outcome& run, double hz, double seconds) {
    run.browser.frameLength = int64_t(1e9 / hz);
    BrowserClock clock(run.browser.Time());

    Machine machine(clock);

    int64_t start = run.browser.real;
    machine.vga.OnRefresh = [&](const Picture& picture) {
        if (!picture.Graphics || !picture.Fresh) return;
        ++run.frames;
        ++run.browser.freshSinceYield;
        run.browser.mostAhead =
            std::max(run.browser.mostAhead, clock.Now() - (run.browser.real - start));
    };
    machine.OnKeyboardPoll = [&] {
        // Ends in time even if model time ran away from real time.
        bool over =
            run.browser.real - start >= int64_t(seconds * 1e9) || run.frames > seconds * 200;
        if (over && !machine.keyboard.KeyPressed()) machine.keyboard.Push({0x01, 27});
    };
    EXPECT_EQ(RunProgram(machine, MainProgram), 0);
}

TEST(PageClock, SeventyFramesASecondWhateverTheDisplay) {
    for (double hz : {30.0, 59.94, 60.0, 75.0, 144.0, 240.0}) {
        SCOPED_TRACE(hz);
        Outcome run;
        RunFor(run, hz, 10);
        // 70.086 a second, give or take the frames at either end.
        EXPECT_NEAR(run.frames, 701, 3);
        // A display slower than the demo shows one picture per frame of its own.
        EXPECT_NEAR(run.browser.presented, std::min(hz, 70.086) * 10, 3);
        // One frame of the display runs the refreshes that are due, never more than two here.
        EXPECT_LE(run.browser.mostFreshPerYield, hz < 35 ? 3 : 2);
        // Model time only waits on real time; the start allows the one retrace of the power-on.
        EXPECT_LE(run.browser.mostAhead, Vga::RetraceLength);
    }
}

TEST(PageClock, AfterALongStallItSkipsAheadInsteadOfRacing) {
    Outcome run;
    run.browser.stallAt = 2 * Second;
    run.browser.stall = 5 * Second;
    RunFor(run, 60, 10);
    // The 5 s lost are dropped: 5 s of frames, not 10.
    EXPECT_NEAR(run.frames, 5 * 70.086, 5);
    // Waking from the stall runs at most the few refreshes that it may lag behind.
    EXPECT_LE(run.browser.mostFreshPerYield,
              int(BrowserClock::MostBehind / Vga::RefreshPeriod) + 1);
    EXPECT_LE(run.browser.mostAhead, Vga::RetraceLength);
}

// Held for a pause, model time stands still and sleeps return at once; on release it goes on
// from where it stood, with the real time spent held left out.
TEST(PageClock, HeldTimeIsLeftOut) {
    SimulatedBrowser browser;
    browser.frameLength = int64_t(1e9 / 60);
    BrowserClock clock(browser.Time());
    clock.SleepUntil(Second);
    int64_t at = clock.Now();
    clock.Hold();
    int yields = browser.yields;
    clock.SleepUntil(at + Second);
    EXPECT_EQ(clock.Now(), at);
    EXPECT_EQ(browser.yields, yields) << "a held clock gave control away";
    browser.real += 3 * Second;  // the pause
    clock.Release();
    EXPECT_EQ(clock.Now(), at);
    // The next refresh is one refresh of real time away, not due at once.
    clock.SleepUntil(at + Vga::RefreshPeriod);
    EXPECT_GE(browser.real, 4 * Second + Vga::RefreshPeriod - browser.frameLength);
    EXPECT_GT(browser.yields, yields);
}

}  // namespace
