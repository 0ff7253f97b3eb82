// The ways `cube` can show the virtual PC: each front end gives an entry, and main walks their
// list (frontend/main.cpp) for the options, for the one asked for, and for the first that can
// run here when none is.
#pragma once

#include <span>
#include <string>

#include "frontend/command_line.h"
#include "port/front_end.h"

// From Run when the front end could not start after all (a display with no window to offer),
// its reason already on stderr and nothing run: the next one may be tried.
constexpr int NotStarted = -1;

struct FrontEndEntry {
    // The option that asks for it ("--window"), and its own options, which ask for it too.
    const char* Option;
    std::span<const OptionName> Options;
    // Takes one of its own options for its run; false, with the reason, for a value it does not
    // take. Said when its own options come with another front end's. Both null without options.
    bool (*Take)(const std::string& name, const std::string& value, std::string& why);
    const char* OptionsAreMine;
    // A line for --help on what it would do here, or null.
    std::string (*Describe)();
    // Whether it can run here; what is missing when it cannot, said when it was asked for ("no
    // display to open a window on"), and among the others when none can ("no display").
    bool (*Available)();
    const char* Unavailable;
    const char* Missing;
    // Runs the program (main passes the demo's entry point) on a machine with the real clock,
    // with the options taken; returns the process's exit code, or NotStarted.
    int (*Run)(ProgramEntry entry);
};
