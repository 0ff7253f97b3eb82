// A virtual PC on the virtual clock, and a way to run any piece of code on it as the program.
#pragma once

#include <functional>

#include "virtual_pc/machine.h"

struct TestPc {
    VirtualClock clock;
    Machine pc{clock};

    // Runs body as the program (variables zeroed, console started up); returns the exit code.
    int Run(std::function<void()> body);
    // Runs the demo itself.
    int RunDemo();
};
