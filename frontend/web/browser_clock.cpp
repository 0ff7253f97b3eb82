#include "frontend/web/browser_clock.h"

#include <emscripten.h>

// Resumes the program at the next animation frame, or after the given time if that is longer;
// a timer stands in while the page is hidden and no frames come.
EM_JS(void, cube_js_wait, (double milliseconds), {
    return Asyncify.handleSleep(function(wakeUp) {
        if (Module.cubeWait)
            Module.cubeWait(milliseconds, wakeUp);
        else
            setTimeout(wakeUp, milliseconds);
    });
});

namespace {
int64_t RealTime() {
    return int64_t(emscripten_get_now() * 1e6);
}
}  // namespace

// The machine's power-on sleeps to the end of the first retrace: that much model time is there
// at once, so the program starts without waiting for a frame.
BrowserClock::BrowserClock(std::function<void()> beforeYield)
    : beforeYield_(std::move(beforeYield)), start_(RealTime() - Vga::RetraceLength) {}

void BrowserClock::SleepUntil(int64_t time) {
    if (time <= now_) return;
    for (;;) {
        int64_t real = RealTime() - start_;
        if (real >= time) {
            // Behind by more than a few refreshes: drop the time lost instead of running every
            // refresh that is due.
            if (real - time > MostBehind) start_ += real - time;
            now_ = time;
            return;
        }
        beforeYield_();
        cube_js_wait(double(time - real) / 1e6);
    }
}
