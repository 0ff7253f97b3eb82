/*
 * Counts nanoseconds on the host's monotonic clock from the object's construction, so setting the
 * wall clock does not disturb it.
 */
#include "host/clock.h"

#include <cerrno>
#include <ctime>

namespace {
int64_t Monotonic() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}
}  // namespace

RealClock::RealClock() : start_(Monotonic()) {}

int64_t RealClock::Now() { return Monotonic() - start_; }

void RealClock::SleepUntil(int64_t time) {
    int64_t target = start_ + time;
    timespec ts{static_cast<time_t>(target / 1'000'000'000), static_cast<long>(target % 1'000'000'000)};
    // The deadline is absolute, so resuming after a signal does not lengthen the sleep.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}
