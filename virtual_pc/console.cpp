/*
 * Each character goes straight into text memory as a character byte and a colour byte, and the
 * cursor lives in the BIOS data area rather than in the object. Write and LineEnd first check for
 * a forced error, then pass to Put and NewLine, which wrap and scroll.
 */
#include "virtual_pc/console.h"

#include <cstring>

void Console::StartUp() {
    uint8_t mode = vga_.Mode();
    if (mode != 7 && mode > 3) vga_.SetMode(3);
    uint32_t cell =
        Base() + (memory_[BiosData::CursorRow] * Columns() + memory_[BiosData::CursorColumn]) * 2;
    // Bit 7 of the attribute is the blink bit.
    colour_ = memory_[cell + 1] & 0x7F;
}

uint8_t Console::Columns() const {
    uint16_t columns = memory_.Word(BiosData::Columns);
    return columns ? uint8_t(columns) : 80;
}

// Rows - 1 is 0 before the EGA, whose BIOS did not keep it: those screens had 25.
uint8_t Console::Rows() const {
    uint8_t last = memory_[BiosData::LastRow];
    return last ? uint8_t(last + 1) : 25;
}

uint32_t Console::Base() const {
    return Vga::TextBase(vga_.Mode());
}

void Console::Write(const char* text) {
    while (*text) Write(*text++);
}

void Console::Write(char character) {
    if (failWith_) {
        failure_ = failWith_;
        return;
    }
    Put(uint8_t(character));
}

void Console::LineEnd() {
    if (failWith_) {
        failure_ = failWith_;
        return;
    }
    memory_[BiosData::CursorColumn] = 0;
    NewLine();
}

// With 80 columns, row 1, column 5 lies (80 + 5) * 2 = 170 bytes past the base. The Vga is told of
// the range before the bytes change.
void Console::Put(uint8_t character) {
    uint8_t column = memory_[BiosData::CursorColumn];
    uint8_t row = memory_[BiosData::CursorRow];
    uint8_t columns = Columns();
    uint32_t cell = Base() + (row * columns + column) * 2;
    vga_.BeforeWrite(cell, 2);
    memory_[cell] = character;
    memory_[cell + 1] = colour_;
    if (++column < columns) {
        memory_[BiosData::CursorColumn] = column;
        return;
    }
    // Wrap as soon as the last column is written.
    memory_[BiosData::CursorColumn] = 0;
    NewLine();
}

void Console::NewLine() {
    uint8_t row = memory_[BiosData::CursorRow];
    uint8_t rows = Rows();
    if (row + 1 < rows) {
        memory_[BiosData::CursorRow] = uint8_t(row + 1);
        return;
    }
    uint32_t base = Base();
    uint32_t rowBytes = Columns() * 2u;
    vga_.BeforeWrite(base, rowBytes * rows);
    // Source and destination overlap, hence memmove: on 80 x 25, 3840 bytes move up by 160, and
    // the bottom row is then blanked in the text colour. The cursor row stays the last.
    std::memmove(memory_.At(base), memory_.At(base + rowBytes), rowBytes * (rows - 1u));
    uint32_t last = base + rowBytes * (rows - 1u);
    for (uint32_t i = 0; i < rowBytes; i += 2)
        memory_.SetWord(last + i, uint16_t(colour_ << 8 | ' '));
}
