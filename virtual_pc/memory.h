// The PC's memory as real mode sees it: byte k of segment S is linear address S * 16 + k.
#pragma once

#include <cstdint>
#include <vector>

class Memory {
  public:
    // Up to FFFF:FFFF, so that no segment:offset pair falls off the end.
    static constexpr uint32_t Size = 0x10FFF0;

    Memory() : bytes_(Size, 0) {}

    static constexpr uint32_t Linear(uint16_t segment, uint16_t offset) {
        return uint32_t{segment} * 16 + offset;
    }
    uint8_t* At(uint32_t linear) { return bytes_.data() + linear; }
    const uint8_t* At(uint32_t linear) const { return bytes_.data() + linear; }
    uint8_t& operator[](uint32_t linear) { return bytes_[linear]; }
    uint8_t operator[](uint32_t linear) const { return bytes_[linear]; }

    uint16_t Word(uint32_t linear) const {
        return uint16_t(bytes_[linear] | bytes_[linear + 1] << 8);
    }
    void SetWord(uint32_t linear, uint16_t value) {
        bytes_[linear] = uint8_t(value);
        bytes_[linear + 1] = uint8_t(value >> 8);
    }

  private:
    std::vector<uint8_t> bytes_;
};

// Where the BIOS keeps what the video service and the console share.
namespace BiosData {
constexpr uint32_t VideoMode = 0x449;     // byte
constexpr uint32_t Columns = 0x44A;       // word
constexpr uint32_t PageStart = 0x44E;     // word: offset of the page shown
constexpr uint32_t CursorColumn = 0x450;  // byte, page 0; a pair for each page up to 7 follows
constexpr uint32_t CursorRow = 0x451;     // byte, page 0
constexpr uint32_t CursorShape = 0x460;   // word: end line, start line
constexpr uint32_t ActivePage = 0x462;    // byte
constexpr uint32_t LastRow = 0x484;       // byte: rows - 1
constexpr uint32_t CharHeight = 0x485;    // word: scan lines per character
}  // namespace BiosData
