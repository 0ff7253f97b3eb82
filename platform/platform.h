// The machine underneath the demo: every operation the program needs from a PC with DOS, a VGA
// and a BIOS. Each target implements it: the host as a virtual PC, DOS with the real thing.
// Freestanding: nothing here may need more than <cstdint>.
#pragma once

#include <cstdint>

// A real-mode address: offset within a 16-bit segment (linear address = segment * 16 + offset).
struct FarPointer {
    uint16_t Offset;
    uint16_t Segment;
};

// Every program variable is defined with this attribute, so that the platform's start-up can
// zero them all: the program expects them at 0, and DOS leaves whatever was in memory before.
#define PROGRAM_VARIABLE __attribute__((section("program_variables")))

// I/O ports (byte wide).
uint8_t PortIn(uint16_t port);
void PortOut(uint16_t port, uint8_t value);

// Video BIOS, interrupt 10h function 00h: set the video mode in AL.
void VideoBiosSetMode(uint8_t mode);

// Memory addressed by segment. Each works upward from the lowest address and touches exactly
// the bytes it names.
void FillWords(uint16_t segment, uint16_t value, uint16_t count);        // offsets 0, 2, 4, ...
void MoveDwords(uint16_t source, uint16_t destination, uint16_t count);  // from offset 0
void AddToBytes(uint16_t segment, uint16_t offset, uint16_t count, uint8_t value);  // mod 256
// The same from byte row x 320 + column on: a run within a row of a surface, as the filler adds.
void AddToRow(uint16_t segment, uint16_t row, uint16_t column, uint16_t count, uint8_t value);

// Heap. HeapGet ends the program with run-time error 203 when the block cannot be had.
FarPointer HeapGet(uint16_t size);
void HeapFree(FarPointer block, uint16_t size);

// Keyboard. KeyPressed never waits. ReadKey returns one character; an extended key arrives as
// 0 and then its scan code. A pending break request is acted on here: the waiting keys are
// discarded, "^C" and a line end are written and the program ends with exit code 255.
bool KeyPressed();
uint8_t ReadKey();

// Text console: writes at the cursor in the text colour recorded at start-up, wrapping after
// the last column and scrolling at the bottom. A pending break request is acted on at every line
// end. ConsoleCheck ends the program with a run-time error if the output has failed.
void ConsoleWrite(const char* text);
void ConsoleLineEnd();
void ConsoleCheck();

// Random numbers: Randomize seeds from the time of day; Random(n) is a whole number in 0..n-1.
void Randomize();
uint16_t Random(uint16_t range);

// Ends the program with the exit code; the platform restores what its start-up installed.
[[noreturn]] void Halt(uint8_t exitCode);
