// The real clock of a page. The program cannot block a browser, so where it would sleep it gives
// control back until the next animation frame (or a timer, while no frames come) and carries on
// from there. Model time moves only while the program sleeps and never runs ahead of real time;
// after a long stall (a hidden tab) it skips ahead rather than racing to catch up.
#pragma once

#include <cstdint>
#include <functional>

#include "virtual_pc/clock.h"
#include "virtual_pc/vga.h"

// What the clock needs of the browser.
struct BrowserTime {
    std::function<int64_t()> Now;  // real time in nanoseconds
    // Control goes back to the browser: the moment to show the newest picture.
    std::function<void()> BeforeYield;
    // Returns at the next animation frame, and not before the given time (ms) if that is longer.
    std::function<void(double milliseconds)> Yield;
};

class BrowserClock : public Clock {
  public:
    explicit BrowserClock(BrowserTime browser);
    int64_t Now() override { return now_; }
    void SleepUntil(int64_t time) override;

    // The most that model time may fall behind real time before it skips ahead.
    static constexpr int64_t MostBehind = 4 * Vga::RefreshPeriod;

  private:
    // Paused: the time held is left out, so the demo goes on where it stopped.
    void OnRelease() override;

    BrowserTime browser_;
    int64_t now_ = 0;
    int64_t start_;  // the real time that model time 0 stands for, moved on by skips
};
