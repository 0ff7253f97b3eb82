#include "frontend/web/browser_clock.h"

#include <utility>

// The machine's power-on sleeps to the end of the first retrace: that much model time is there
// at once, so the program starts without waiting for a frame.
BrowserClock::BrowserClock(BrowserTime browser)
    : browser_(std::move(browser)), start_(browser_.Now() - Vga::RetraceLength) {}

void BrowserClock::OnRelease() {
    start_ = browser_.Now() - now_;
}

void BrowserClock::SleepUntil(int64_t time) {
    if (time <= now_ || Held()) return;
    for (;;) {
        int64_t real = browser_.Now() - start_;
        if (real >= time) {
            // Behind by more than a few refreshes: drop the time lost instead of running every
            // refresh that is due.
            if (real - time > MostBehind) start_ += real - time;
            now_ = time;
            return;
        }
        browser_.BeforeYield();
        browser_.Yield(double(time - real) / 1e6);
    }
}
