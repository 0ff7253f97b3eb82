#include "program/display/display.h"

PROGRAM_VARIABLE FarPointer BackBuffer;
PROGRAM_VARIABLE uint16_t BufferSegment;

namespace {
constexpr uint16_t DacWriteAddress = 0x3C8;
constexpr uint16_t DacData = 0x3C9;
constexpr uint16_t InputStatus1 = 0x3DA;
constexpr uint8_t VerticalRetrace = 0x08;
}  // namespace

void AllocateBuffer() {
    BackBuffer = HeapGet(SurfaceSize);
    // The heap starts on a paragraph and this is its first block, so the offset is 0 and the
    // segment alone reaches pixel (0, 0).
    BufferSegment = BackBuffer.Segment;
}

void ReleaseBuffer() {
    HeapFree(BackBuffer, SurfaceSize);
}

void SetVideoMode(uint8_t mode) {
    VideoBiosSetMode(mode);
}

void WaitRetrace() {
    // Let a retrace in progress end first, so that we always return at the start of one.
    while (PortIn(InputStatus1) & VerticalRetrace) {
    }
    while (!(PortIn(InputStatus1) & VerticalRetrace)) {
    }
}

void SetPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    PortOut(DacWriteAddress, index);
    PortOut(DacData, red);
    PortOut(DacData, green);
    PortOut(DacData, blue);
}

void LoadFacePalette() {
    // Entry 16 sends 64 and -1; the DAC keeps six bits of each, so it comes out full blue.
    for (int16_t i = 1; i <= 16; ++i) {
        int16_t red = static_cast<int16_t>(4 * i);
        int16_t blue = static_cast<int16_t>(63 - 4 * i);
        SetPaletteEntry(static_cast<uint8_t>(i), static_cast<uint8_t>(red), 0,
                        static_cast<uint8_t>(blue));
    }
}

void ClearBuffer(uint8_t colour, uint16_t surface) {
    uint16_t pair = static_cast<uint16_t>(colour << 8 | colour);
    FillWords(surface, pair, SurfaceSize / 2);
}

void CopyBuffer(uint16_t source, uint16_t destination) {
    MoveDwords(source, destination, SurfaceSize / 4);
}
