// The demo's entry point and control flow: start-up, the frame loop, shutdown.
#pragma once

#include <cstdint>

extern uint8_t LastKey;

void Initialise();
// The main program; the platform's start-up has run before it. Ends through Halt.
[[noreturn]] void MainProgram();
