// What the wrap-around test draws, the same on DOS and on the virtual PC: a surface whose bytes
// run through all 256 values, then runs of every length up to 300 and faces of every size and
// colour over it, so that most additions wrap past 255 and every length of run the filler can
// make (1 to 255) occurs, at every alignment.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "program/raster/quad_fill.h"

namespace wrap {

// A small generator of our own, so that both sides draw the same faces.
struct Sequence {
    uint32_t State = 12345;
    uint16_t Next(uint16_t range) {
        State = State * 1103515245u + 12345u;
        return static_cast<uint16_t>((State >> 16) % range);
    }
};

constexpr uint16_t Bytes = 64000;

// The filler's own case on a cleared surface: 250 and 255 under a face of colour 6 become 0 and
// 5, and nothing else changes.
inline void DrawCase(uint16_t surface) {
    AddToBytes(surface, 50 * 320 + 100, 1, 250);
    AddToBytes(surface, 50 * 320 + 101, 1, 255);
    FillQuad(100, 50, 100, 51, 102, 51, 102, 50, 6, surface);
}

// On a cleared surface.
inline void DrawPattern(uint16_t surface) {
    // Every byte its own value, 7 apart along a row and 3 from row to row.
    for (uint16_t at = 0; at < Bytes; ++at)
        AddToBytes(surface, at, 1, static_cast<uint8_t>(at % 320 * 7 + at / 320 * 3));

    // Runs of every length from 0 to 300 (past the filler's longest) at shifting offsets; they
    // end before byte 63,500.
    Sequence random;
    uint16_t at = 16000;
    for (uint16_t length = 0; length <= 300; ++length) {
        AddToBytes(surface, at, length, static_cast<uint8_t>(1 + random.Next(255)));
        at = static_cast<uint16_t>(at + length + 1 + random.Next(7));
    }

    // Faces within the filler's limits: corners in columns 1..254 and rows 0..199, every edge at
    // most 126 columns wide.
    for (int face = 0; face < 300; ++face) {
        int16_t x[4], y[4];
        int16_t cx = static_cast<int16_t>(64 + random.Next(128));
        int16_t cy = static_cast<int16_t>(random.Next(200));
        int16_t reach = static_cast<int16_t>(1 + random.Next(face % 3 == 0 ? 63 : 16));
        for (int i = 0; i < 4; ++i) {
            x[i] = static_cast<int16_t>(cx - reach + random.Next(2 * reach + 1));
            int16_t row = static_cast<int16_t>(cy - reach + random.Next(2 * reach + 1));
            y[i] = row < 0 ? 0 : row > 199 ? 199 : row;
        }
        FillQuad(x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3],
                 static_cast<uint8_t>(1 + random.Next(255)), surface);
    }
}

}  // namespace wrap
