/*
 * A 32-bit linear congruential state gives the numbers, so equal seeds repeat the same sequence,
 * while forced values bypass the state and leave it unchanged.
 */
#include "virtual_pc/random.h"

#include <ctime>

void RandomGenerator::SeedFromTimeOfDay() {
    TimeOfDay now;
    if (Clock) {
        now = Clock();
    } else {
        timespec ts;
        clock_gettime(CLOCK_REALTIME, &ts);
        tm local;
        localtime_r(&ts.tv_sec, &local);
        now = {uint8_t(local.tm_hour), uint8_t(local.tm_min), uint8_t(local.tm_sec),
               uint8_t(ts.tv_nsec / 10'000'000)};
    }
    state_ = uint32_t(now.Hour) << 24 | uint32_t(now.Minute) << 16 | uint32_t(now.Second) << 8 |
             now.Hundredths;
}

uint16_t RandomGenerator::Next(uint16_t range) {
    if (!forced_.empty()) {
        uint16_t value = forced_.front();
        forced_.pop_front();
        return range ? uint16_t(value % range) : 0;
    }
    state_ = state_ * 1664525u + 1013904223u;
    // Scales by the high bits: state 0x80000000 with range 10 gives 5, and range 0 gives 0.
    return uint16_t((uint64_t{state_} * range) >> 32);
}
