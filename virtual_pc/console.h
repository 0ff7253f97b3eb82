// The text console: writes characters at the cursor of the text screen in display memory, in
// the text colour recorded at start-up, wrapping after the last column and scrolling at the
// bottom, as a DOS program's console unit does. It never touches the standard output stream.
#pragma once

#include <cstdint>

#include "virtual_pc/memory.h"
#include "virtual_pc/vga.h"

class Console {
  public:
    Console(Memory& memory, Vga& vga) : memory_(memory), vga_(vga) {}

    // Leaves a text mode alone, sets mode 3 over any other; records the text colour found at
    // the cursor, blinking turned off.
    void StartUp();

    void Write(const char* text);
    void Write(char character);
    void LineEnd();  // carriage return, line feed

    uint8_t TextColour() const { return colour_; }
    // The output's error state: 0, or the number of the error that a write met.
    uint16_t Result() const { return failure_; }
    // For tests: every write from now on fails with this error number.
    void FailWritesWith(uint16_t error) { failWith_ = error; }

  private:
    // The window is the text mode in force now, as the BIOS data area tells it: the program may
    // have set another mode since start-up.
    uint8_t Columns() const;
    uint8_t Rows() const;
    uint32_t Base() const;
    void Put(uint8_t character);
    void NewLine();

    Memory& memory_;
    Vga& vga_;
    uint8_t colour_ = 0x07;
    uint16_t failWith_ = 0;
    uint16_t failure_ = 0;
};
