// Time for the virtual PC. The real clock follows the host's monotonic clock and really sleeps;
// the virtual clock only moves when someone would sleep, so tests and captures never wait.
#pragma once

#include <cstdint>

class Clock {
public:
    virtual ~Clock() = default;
    virtual int64_t Now() = 0;  // nanoseconds since the clock was made
    virtual void SleepUntil(int64_t time) = 0;
};

class RealClock : public Clock {
public:
    RealClock();
    int64_t Now() override;
    void SleepUntil(int64_t time) override;

private:
    int64_t start_;
};

class VirtualClock : public Clock {
public:
    int64_t Now() override { return now_; }
    void SleepUntil(int64_t time) override {
        if (time > now_) now_ = time;
    }

private:
    int64_t now_ = 0;
};
