// What both picture writers need of a mode 13h frame: its colours as the monitor showed them and
// its pixels enlarged to the size of the picture written.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "render/screen.h"  // ShownPalette: the frame's colours as the monitor showed them
#include "virtual_pc/vga.h"

constexpr int FrameWidth = Picture::Width, FrameHeight = Picture::Height;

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
