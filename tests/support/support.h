// A virtual PC on the virtual clock, and a way to run any piece of code on it as the program.
#pragma once

#include <functional>
#include <vector>

#include "virtual_pc/machine.h"

struct TestPc {
    VirtualClock clock;
    Machine pc{clock};

    // Runs body as the program (variables zeroed, console started up); returns the exit code.
    int Run(std::function<void()> body);
    // Runs the demo itself.
    int RunDemo();
};

// The mode 13h frames the demo presents from the start angles 40, 20, 10 when Escape is read in
// pass `frames`: that many.
std::vector<Picture> DemoFrames(int frames);
