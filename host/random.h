// The random generator: seeded from the time of day; Next(n) is a whole number in 0..n-1.
// Values queued with Force come out first, so that a capture can choose the start angles.
#pragma once

#include <cstdint>
#include <deque>

class RandomGenerator {
  public:
    void SeedFromTimeOfDay();
    // The state that SeedFromTimeOfDay gives at hours << 24 | minutes << 16 | seconds << 8 |
    // hundredths: for a test that must know what a run started at that time will draw.
    void Seed(uint32_t timeOfDay) { state_ = timeOfDay; }
    uint16_t Next(uint16_t range);
    void Force(uint16_t value) { forced_.push_back(value); }

private:
    uint32_t state_ = 0;
    std::deque<uint16_t> forced_;
};
