// FillQuad under libFuzzer: any four corners and any colour, drawn into a surface of exactly
// 64,000 bytes through a stand-in for the platform's AddToRow that checks every run.
//
// Input: eight little-endian 16-bit values (x1, y1, ... x4, y4), then the colour; missing bytes
// are 0. With an 18th byte whose low bit is set, each coordinate keeps only its low byte (rows
// modulo 200), which keeps most faces inside the limits, where the corner order must not matter.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "program/raster/quad_fill.h"
#include "tests/support/quad_limits.h"

namespace {

constexpr uint16_t Surface = 0x3000;
constexpr uint32_t SurfaceBytes = 64000;
// A block of exactly the surface's size, so that AddressSanitizer sees a byte past it too.
std::vector<uint8_t>* Pixels = new std::vector<uint8_t>(SurfaceBytes);
// The bytes written since the last clear, [DirtyFirst, DirtyEnd): all others are 0, so clearing
// and comparing can keep to them.
uint32_t DirtyFirst = SurfaceBytes, DirtyEnd = 0;

[[noreturn]] void Fail(const char* what, long a = 0, long b = 0) {
    std::fprintf(stderr, "quad fill: %s (%ld, %ld)\n", what, a, b);
    std::abort();
}

void Clear() {
    if (DirtyFirst < DirtyEnd) std::memset(Pixels->data() + DirtyFirst, 0, DirtyEnd - DirtyFirst);
    DirtyFirst = SurfaceBytes, DirtyEnd = 0;
}

void Fill(const Corners& c, uint8_t colour) {
    Clear();
    FillQuad(c[0].X, c[0].Y, c[1].X, c[1].Y, c[2].X, c[2].Y, c[3].X, c[3].Y, colour, Surface);
}

// Loops over every pixel or row are kept out of the coverage tracing, which would cost more than
// all the rest of a run and tells nothing about the filler's paths.
#define UNTRACED __attribute__((noinline, no_sanitize("coverage")))

UNTRACED void AddBytes(uint8_t* p, uint16_t count, uint8_t value) {
    for (uint16_t i = 0; i < count; ++i) p[i] = uint8_t(p[i] + value);
}

// What holds for any face: each table row untouched or holding columns 0..255 in order, and
// nothing drawn outside the face's rows or at column 255 and beyond.
UNTRACED void CheckAnyFace(const Corners& c) {
    int top = c[0].Y, bottom = c[0].Y;
    for (const Corner& corner : c) {
        top = std::min<int>(top, corner.Y);
        bottom = std::max<int>(bottom, corner.Y);
    }
    for (int row = 0; row < EdgeRows; ++row) {
        EdgeLimits l = EdgeTable[row];
        bool untouched = l.Left == 320 && l.Right == 0;
        if (!untouched && !(0 <= l.Left && l.Left <= l.Right && l.Right <= 255))
            Fail("table row out of order", l.Left, l.Right);
    }
    if (DirtyFirst >= DirtyEnd) return;
    int first = DirtyFirst / 320, last = (DirtyEnd - 1) / 320;
    if (first < top || last > bottom) Fail("pixels outside the face's rows", first, last);
    for (int row = first; row <= last; ++row)
        for (int x = 255; x < 320; ++x)
            if ((*Pixels)[row * 320 + x] != 0) Fail("pixel at column 255 or beyond", x, row);
}

UNTRACED bool SameTable(const std::array<EdgeLimits, EdgeRows>& table) {
    for (int row = 0; row < EdgeRows; ++row)
        if (EdgeTable[row].Left != table[row].Left || EdgeTable[row].Right != table[row].Right)
            return false;
    return true;
}

}  // namespace

void AddToRow(uint16_t segment, uint16_t row, uint16_t column, uint16_t count, uint8_t value) {
    if (segment != Surface) Fail("run on another segment", segment);
    if (column + count > 320) Fail("run leaves its row", column, count);
    uint32_t offset = uint32_t{row} * 320 + column;
    if (offset + count > SurfaceBytes) Fail("run leaves the surface", long(offset), count);
    if (count == 0) return;
    DirtyFirst = std::min<uint32_t>(DirtyFirst, offset);
    DirtyEnd = std::max<uint32_t>(DirtyEnd, uint32_t{offset} + count);
    AddBytes(Pixels->data() + offset, count, value);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint8_t input[18] = {};
    std::memcpy(input, data, std::min(size, sizeof input));
    bool narrow = input[17] & 1;
    Corners c;
    for (int i = 0; i < 4; ++i) {
        int16_t x = int16_t(input[4 * i] | input[4 * i + 1] << 8);
        int16_t y = int16_t(input[4 * i + 2] | input[4 * i + 3] << 8);
        c[i] = narrow ? Corner{int16_t(x & 0xFF), int16_t((y & 0xFF) % 200)} : Corner{x, y};
    }
    uint8_t colour = input[16];

    Fill(c, colour);
    CheckAnyFace(c);
    if (!InsideLimits(c)) return 0;

    // Inside the limits: every starting corner and both ways round fill the same pixels.
    uint32_t firstAt = DirtyFirst, firstEnd = DirtyEnd;
    std::vector<uint8_t> first;
    if (firstAt < firstEnd) first.assign(&(*Pixels)[firstAt], &(*Pixels)[firstEnd - 1] + 1);
    std::array<EdgeLimits, EdgeRows> table;
    std::copy(EdgeTable, EdgeTable + EdgeRows, table.begin());
    for (int start = 0; start < 4; ++start)
        for (int step : {1, 3}) {
            if (start == 0 && step == 1) continue;
            Corners order;
            for (int i = 0; i < 4; ++i) order[i] = c[(start + step * i) % 4];
            Fill(order, colour);
            // Both pictures are 0 outside their written bytes: alike only if those match too.
            if (DirtyFirst != firstAt || DirtyEnd != firstEnd ||
                (!first.empty() &&
                 std::memcmp(first.data(), Pixels->data() + firstAt, first.size()) != 0))
                Fail("corner order changed the pixels", start, step);
            if (!SameTable(table)) Fail("corner order changed the table", start, step);
        }
    return 0;
}
