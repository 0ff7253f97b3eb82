#include "virtual_pc/clock.h"

#include <cerrno>
#include <ctime>

namespace {
int64_t Monotonic() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}
}  // namespace

void Clock::Hold() {
    if (held_) return;
    OnHold();
    held_ = true;
}

void Clock::Release() {
    if (!held_) return;
    held_ = false;
    OnRelease();
}

RealClock::RealClock() : start_(Monotonic()) {}

int64_t RealClock::Now() {
    return Held() ? heldAt_ : Monotonic() - start_;
}

void RealClock::OnHold() {
    heldAt_ = Monotonic() - start_;
}

// The time spent held is taken out: the clock goes on from the instant it was held at.
void RealClock::OnRelease() {
    start_ = Monotonic() - heldAt_;
}

void RealClock::SleepUntil(int64_t time) {
    if (Held()) return;
    int64_t target = start_ + time;
    timespec ts{static_cast<time_t>(target / 1'000'000'000),
                static_cast<long>(target % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}
