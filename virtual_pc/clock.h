// Time for the virtual PC. The real clock follows the host's monotonic clock and really sleeps;
// the virtual clock only moves when someone would sleep, so tests and captures never wait.
// Either can be held while the PC is paused: time stands still, and on release it runs on from
// where it stood, so nothing on the PC sees the pause.
#pragma once

#include <cstdint>

class Clock {
  public:
    virtual ~Clock() = default;
    virtual int64_t Now() = 0;  // nanoseconds since the clock was made, pauses left out
    virtual void SleepUntil(int64_t time) = 0;  // returns at once while held
    void Hold();
    void Release();
    bool Held() const { return held_; }

  protected:
    virtual void OnHold() {}
    virtual void OnRelease() {}

  private:
    bool held_ = false;
};

class RealClock : public Clock {
  public:
    RealClock();
    int64_t Now() override;
    void SleepUntil(int64_t time) override;

  private:
    void OnHold() override;
    void OnRelease() override;

    int64_t start_;
    int64_t heldAt_ = 0;
};

class VirtualClock : public Clock {
  public:
    int64_t Now() override { return now_; }
    void SleepUntil(int64_t time) override {
        if (time > now_ && !Held()) now_ = time;
    }

  private:
    int64_t now_ = 0;
};
