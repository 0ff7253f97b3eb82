/*
 * Steps a 32-bit linear congruential state for each number drawn; a forced value is served instead
 * and leaves that state untouched.
 */
#include "host/random.h"

#include <ctime>

void RandomGenerator::SeedFromTimeOfDay() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local;
    localtime_r(&ts.tv_sec, &local);
    // Hours, minutes, seconds and hundredths, as a PC's clock gives them.
    state_ = uint32_t(local.tm_hour) << 24 | uint32_t(local.tm_min) << 16 |
             uint32_t(local.tm_sec) << 8 | uint32_t(ts.tv_nsec / 10'000'000);
}

uint16_t RandomGenerator::Next(uint16_t range) {
    if (!forced_.empty()) {
        uint16_t value = forced_.front();
        forced_.pop_front();
        return range ? uint16_t(value % range) : 0;
    }
    state_ = state_ * 1664525u + 1013904223u;
    // Scales by the high bits: state 0x80000000 with range 360 gives 180.
    return uint16_t((uint64_t{state_} * range) >> 32);
}
