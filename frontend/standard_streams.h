// Standard input, output and error as careful tools keep them.
#pragma once

#include <cstdio>
#include <string_view>

// Whichever of the three is closed gets the null device, opened the other way round: no file
// opened later can take its place (and receive what was meant for the stream), and using it
// still fails as using a closed stream does.
void KeepStandardStreamsTaken();

// Flushes standard output. False, with one line on standard error, when anything written to it
// was lost (a full disk, a closed stream).
bool StandardOutputWritten(const char* program);

// The demo's own output (the run-time error's report), written and flushed at once; the first
// write that fails is kept, so that its reason can be told once the run is over.
void WriteDemoOutput(std::FILE* stream, std::string_view text);
// False, with one line on standard error, when some of the demo's output was lost.
bool DemoOutputWritten(const char* program);
