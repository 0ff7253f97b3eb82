// The VGA adapter with its video BIOS: mode set (13h and the text modes), the DAC colour table,
// Input Status Register 1 with its vertical retrace bit, and the picture it shows.
//
// The picture of each refresh is taken at one instant, the end of that refresh's retrace, so it
// is never torn. It is taken lazily: everything that could change what is shown (display memory
// writes, DAC writes, mode sets, port reads that move time) first catches up with the refreshes
// that have passed, and since nothing changed in between, the late picture is exact.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "platform/video_memory.h"
#include "virtual_pc/clock.h"
#include "virtual_pc/memory.h"

struct Picture {
    // Mode 13h's size; the text modes are 25 rows of Columns cells.
    static constexpr int Width = Mode13hWidth, Height = Mode13hHeight;
    static constexpr int TextRows = 25;

    uint64_t Refresh = 0;  // which refresh of the display this is
    bool Fresh = false;    // display memory was written since the previous picture
    uint8_t Mode = 3;
    bool Graphics = false;
    std::array<uint8_t, Mode13hSize> Pixels{};  // mode 13h: the first 64,000 bytes at A000:0000
    std::array<uint8_t, 4000> Text{};  // text modes: 80 x 25 cells, character then attribute
    uint8_t Columns = 80;
    uint8_t CursorColumn = 0, CursorRow = 0;
    bool CursorVisible = true;
    std::array<uint8_t, 768> Dac{};  // 256 x (red, green, blue), six bits each
};

class Vga {
  public:
    // Standard VGA timing, shared by mode 13h and the 80 x 25 text mode: 449 lines of 800 dots
    // at 25.175 MHz, 70.086 refreshes a second, two lines of vertical retrace.
    static constexpr int64_t RefreshPeriod = 14'268'123;  // ns
    static constexpr int64_t RetraceLength = 63'555;      // ns

    static constexpr uint32_t GraphicsMemory = GraphicsSegment * 16u;
    // Where the text screen of a mode is.
    static constexpr uint32_t TextBase(uint8_t mode) { return TextSegment(mode) * 16u; }

    Vga(Memory& memory, Clock& clock);

    // Video BIOS function 00h. Bit 7 of the mode keeps display memory as it is.
    void SetMode(uint8_t mode);
    uint8_t Mode() const { return memory_[BiosData::VideoMode]; }

    uint8_t In(uint16_t port);
    void Out(uint16_t port, uint8_t value);

    // Called before the CPU writes linear [address, address + length). Inline, since the program
    // writes its frame buffer in hundreds of short runs a frame and only display memory matters.
    void BeforeWrite(uint32_t address, uint32_t length) {
        if (address + length <= GraphicsMemory || address >= 0xC0000) return;
        DisplayWritten();
    }
    // Delivers the picture of the latest refresh that has passed, if not delivered yet.
    void CatchUp();
    // While the machine stands still (Pause) the next refresh's instant never comes: if display
    // memory or colours changed since the last picture, that refresh's picture is delivered at
    // once. (A write after the machine goes on, before that instant, shows a refresh later.)
    void ShowNow();
    // The picture as it would be shown now.
    void Snapshot(Picture& picture) const;

    const std::array<uint8_t, 768>& Dac() const { return dac_; }
    static const std::array<uint8_t, 768>& DefaultPalette();

    std::function<void(const Picture&)> OnRefresh;
    // Called at each BIOS mode set, before the adapter is reprogrammed.
    std::function<void(uint8_t mode)> OnModeSet;

  private:
    void DisplayWritten();
    void Deliver(int64_t refresh);
    bool RetraceAt(int64_t time) const;
    int64_t NextEdgeAfter(int64_t time) const;

    Memory& memory_;
    Clock& clock_;
    std::array<uint8_t, 768> dac_{};
    uint8_t dacWriteIndex_ = 0;
    uint8_t dacComponent_ = 0;
    bool havePreviousStatus_ = false;
    bool previousRetrace_ = false;
    int64_t delivered_ = -1;  // last refresh whose picture was delivered
    bool written_ = false;    // display changed since the last delivered picture
    Picture picture_;
};
