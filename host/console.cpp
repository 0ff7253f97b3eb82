/*
 * Writes text straight into the PC's video memory and keeps the cursor in the BIOS data area.
 * StartUp must run first, because the writes use the columns, rows and colour it reads. Put stores
 * a character and calls NewLine at the row's end, which moves down or scrolls. While failWith_ is
 * set, writes only record the failure.
 */
#include "host/console.h"

#include <cstring>

void Console::StartUp() {
    uint8_t mode = vga_.Mode();
    if (mode != 7 && mode > 3) vga_.SetMode(3);
    columns_ = uint8_t(memory_.Word(BiosData::Columns));
    rows_ = uint8_t(memory_[BiosData::LastRow] + 1);
    // A cell is a character byte, then its attribute. The mask drops the top bit: 0x9F becomes
    // 0x1F.
    uint32_t cell = Base() + (memory_[BiosData::CursorRow] * columns_ + memory_[BiosData::CursorColumn]) * 2;
    colour_ = memory_[cell + 1] & 0x7F;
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

void Console::Put(uint8_t character) {
    uint8_t column = memory_[BiosData::CursorColumn];
    uint8_t row = memory_[BiosData::CursorRow];
    uint32_t cell = Base() + (row * columns_ + column) * 2;
    vga_.BeforeWrite(cell, 2);
    memory_[cell] = character;
    memory_[cell + 1] = colour_;
    if (++column < columns_) {
        memory_[BiosData::CursorColumn] = column;
        return;
    }
    // Wrap as soon as the last column is written.
    memory_[BiosData::CursorColumn] = 0;
    NewLine();
}

void Console::NewLine() {
    uint8_t row = memory_[BiosData::CursorRow];
    if (row + 1 < rows_) {
        memory_[BiosData::CursorRow] = uint8_t(row + 1);
        return;
    }
    uint32_t base = Base();
    // On the last row the cursor stays and the text moves up: at 80 by 25, 24 rows of 160 bytes.
    // The ranges overlap, hence memmove.
    uint32_t rowBytes = columns_ * 2u;
    vga_.BeforeWrite(base, rowBytes * rows_);
    std::memmove(memory_.At(base), memory_.At(base + rowBytes), rowBytes * (rows_ - 1u));
    uint32_t last = base + rowBytes * (rows_ - 1u);
    for (uint32_t i = 0; i < rowBytes; i += 2) memory_.SetWord(last + i, uint16_t(colour_ << 8 | ' '));
}
