// A virtual PC on the virtual clock, and a way to run any piece of code on it as the program.
#pragma once

#include <array>
#include <cstdint>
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

// What the demo shows from the start angles when Escape is read in pass `frames`: the mode 13h
// frames it presents (that many), then its credits screen, and its exit code.
struct DemoShown {
    std::vector<Picture> frames;
    Picture credits;
    int code = -1;
};
DemoShown ShowDemo(int frames, std::array<uint8_t, 3> angles = {40, 20, 10});

// The DAC as the demo leaves it for its frames: mode 13h's colours with the face ramp that the
// program's own LoadFacePalette sets over them; six bits a component.
std::array<uint8_t, 768> DemoPalette();
