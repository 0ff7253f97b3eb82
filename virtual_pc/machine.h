// The virtual PC: its devices, and the program run on it. Front ends watch the pictures it
// shows and feed it keys through the hooks, which Run (port/front_end.h) wires to a front end;
// nothing in the program knows who is watching.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "virtual_pc/clock.h"
#include "virtual_pc/console.h"
#include "virtual_pc/heap.h"
#include "virtual_pc/keyboard.h"
#include "virtual_pc/memory.h"
#include "virtual_pc/random.h"
#include "virtual_pc/vga.h"

class Machine {
  public:
    explicit Machine(Clock& clock) : clock(clock), vga(memory, clock), console(memory, vga) {}
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    Clock& clock;
    Memory memory;
    Vga vga;
    Console console;
    Keyboard keyboard;
    Heap heap;
    RandomGenerator random;

    // What the program writes to its standard output stream (the run-time error report).
    std::string StandardOutput;
    std::function<void(std::string_view)> OnStandardOutput;
    // Called each time the program polls the keyboard: front ends move their input here.
    std::function<void()> OnKeyboardPoll;
    // Called while Pause holds the program: waits for input without spinning, a tenth of a second
    // at most (so that signals are seen); OnKeyboardPoll follows each time. The clock is held.
    std::function<void()> OnKeyboardWait;
};

// Runs a program (the demo's is MainProgram, passed in by each executable) on the machine from
// the platform's start-up to its end, and returns the exit code. The program's variables are zeroed
// first, so it may run any number of times.
int RunProgram(Machine& machine, void (*entry)());

// The final text screen as UTF-8: one line per row, trailing blanks removed, each ending in "\n".
std::string TextScreen(const Machine& machine);

// The run-time error report, as the platform writes it when it ends the program for an error.
std::string RunErrorReport(uint8_t error, uint16_t segment, uint16_t offset);
