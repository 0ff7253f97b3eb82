// cube: the demo on the virtual PC, in real time.
#include <csignal>
#include <cstdio>

#include "driver/driver.h"
#include "host/machine.h"

namespace {
volatile std::sig_atomic_t BreakRequested = 0;
void OnSignal(int) { BreakRequested = 1; }
}  // namespace

int main() {
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    RealClock clock;
    Machine pc(clock);
    pc.OnStandardOutput = [](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); };
    pc.OnKeyboardPoll = [&] {
        if (BreakRequested) {
            BreakRequested = 0;
            pc.keyboard.RaiseBreak();
        }
    };
    return RunProgram(pc, MainProgram);
}
