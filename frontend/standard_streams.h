// Standard input, output and error as careful tools keep them.
#pragma once

// Whichever of the three is closed gets the null device, opened the other way round: no file
// opened later can take its place (and receive what was meant for the stream), and using it
// still fails as using a closed stream does.
void KeepStandardStreamsTaken();

// Flushes standard output. False, with one line on standard error, when anything written to it
// was lost (a full disk, a closed stream).
bool StandardOutputWritten(const char* program);
