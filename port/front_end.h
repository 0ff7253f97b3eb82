// What a front end gives the virtual PC, and the one way a program runs with one.
//
// A front end shows pictures, moves input to the keyboard, takes the program's standard output
// and decides what happens once the program has ended. Run calls it from the program's own
// thread and needs no thread of its own: with the real clock, a read of the retrace bit sleeps
// in the clock until the next edge, so a front end whose clock hands control elsewhere while it
// waits (a browser's next animation frame, say) gets it there.
#pragma once

#include <chrono>
#include <functional>
#include <string_view>
#include <thread>

#include "virtual_pc/machine.h"

class FrontEnd {
  public:
    virtual ~FrontEnd() = default;

    // The picture of each refresh, taken at the end of its retrace; Fresh when display memory
    // was written since the one before.
    virtual void Show(const Picture&) {}
    // The program polls the keyboard: move whatever the user has typed (or a break) to it.
    virtual void PollKeys(Keyboard&) {}
    // While Pause holds the program: wait a little for the user (a key, a signal) without
    // spinning; PollKeys follows. A front end that must not block (a browser) yields here.
    virtual void WaitForKeys() { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }
    // What the program writes to its standard output stream (the run-time error report).
    virtual void Output(std::string_view) {}
    // After the program's end, once the display has shown what it left: returns the exit code
    // the process ends with (a window keeps the credits up until they are dismissed).
    virtual int AfterEnd(Machine&, int code) { return code; }
};

// A front end made of functions, for the tools that only watch or type: those set are called.
struct FrontEndFunctions : FrontEnd {
    std::function<void(const Picture&)> OnShow;
    std::function<void(Keyboard&)> OnPollKeys;
    std::function<void(std::string_view)> OnOutput;

    void Show(const Picture& picture) override {
        if (OnShow) OnShow(picture);
    }
    void PollKeys(Keyboard& keyboard) override {
        if (OnPollKeys) OnPollKeys(keyboard);
    }
    void Output(std::string_view text) override {
        if (OnOutput) OnOutput(text);
    }
};

// A program's entry point: the demo's is MainProgram, which each executable's main passes in.
using ProgramEntry = void (*)();

// Runs the program on the machine with the front end from the platform's start-up to its end;
// then the display runs on to the end of the next retrace, so that the last thing the program
// drew is shown; then the front end's AfterEnd decides the exit code.
int Run(Machine& machine, ProgramEntry entry, FrontEnd& frontEnd);
