// The random generator: seeded from the time of day; Next(n) is a whole number in 0..n-1.
// Values queued with Force come out first, so that a capture can choose the start angles.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>

class RandomGenerator {
  public:
    // The time of day as a PC's clock gives it.
    struct TimeOfDay {
        uint8_t Hour = 0, Minute = 0, Second = 0, Hundredths = 0;
    };

    void SeedFromTimeOfDay();
    // The state that SeedFromTimeOfDay gives at hours << 24 | minutes << 16 | seconds << 8 |
    // hundredths: for a test that must know what a run started at that time will draw.
    void Seed(uint32_t timeOfDay) { state_ = timeOfDay; }
    uint16_t Next(uint16_t range);
    void Force(uint16_t value) { forced_.push_back(value); }

    // Where seeding reads the time of day; the host's local time unless a test sets its own.
    std::function<TimeOfDay()> Clock;

  private:
    uint32_t state_ = 0;
    std::deque<uint16_t> forced_;
};
