// What both picture writers need of a mode 13h frame: its colours as the monitor showed them and
// its pixels enlarged to the size of the picture written.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

constexpr int FrameWidth = 320, FrameHeight = 200;

// The DAC's 6-bit components as 8-bit ones, c -> (c << 2) | (c >> 4), so that 0 stays 0 and 63
// becomes 255 with the steps between as even as eight bits allow.
std::array<uint8_t, 768> ShownPalette(const std::array<uint8_t, 768>& dac);

// Each source pixel becomes Scale x Scale pixels; with Aspect the rows are also repeated in the
// 5:6 pattern so that the picture has the 4:3 shape of the monitor (320 x 240 at scale 1).
struct Enlargement {
    int Scale = 1;
    bool Aspect = false;

    int Width() const { return FrameWidth * Scale; }
    int Height() const { return Aspect ? FrameHeight * Scale * 6 / 5 : FrameHeight * Scale; }
    int SourceColumn(int x) const { return x / Scale; }
    int SourceRow(int y) const { return Aspect ? y * 5 / (Scale * 6) : y / Scale; }
    // The first picture row drawn from source row `row` (FrameHeight gives Height()).
    int FirstRowOf(int row) const;
};

// The enlarged picture of a 320 x 200 frame, Width() x Height() bytes, rows top first.
std::vector<uint8_t> Enlarge(const uint8_t* frame, const Enlargement& enlargement);
