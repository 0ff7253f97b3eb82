// What the 16-bit programs need of the DOS platform beyond the program's own operations.
#pragma once

// Takes the program's memory down to its image, installs the break handlers and starts the
// console. Every program that uses the platform calls it first.
void PlatformStartUp();

extern "C" {
// Set by the Ctrl-Break handler (start.S).
extern volatile unsigned char BreakRequested;
// The program's first byte and the size it keeps, from the linker script.
extern char __program_paragraphs[];
void DosBreakHandler();
void DosControlCHandler();
}
