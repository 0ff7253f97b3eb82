// The one place where the web front end meets the virtual PC.
#pragma once

#include <cstdint>
#include <optional>

#include "frontend/web/page.h"
#include "virtual_pc/clock.h"

struct RunSettings {
    std::optional<uint8_t> Angles[3];  // start angles instead of random ones
    long Frames = 0;                   // > 0: Escape is typed so that it is read in that pass
    std::optional<uint32_t> Memory;    // the heap's size
};

// Runs the demo on a machine with this clock, shown on the page, and hands its end to the page.
// With a clock that waits in real time the display then runs on for the cursor's blink, and
// this never returns.
void RunOnMachine(const RunSettings& settings, Clock& clock, bool realTime, Page& page);
