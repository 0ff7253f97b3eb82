#include "program/raster/quad_fill.h"

#include "platform/platform.h"

PROGRAM_VARIABLE EdgeLimits EdgeTable[EdgeRows];

namespace {
constexpr int16_t NoLeft = Mode13hWidth;
constexpr int16_t NoRight = 0;
constexpr int16_t RowBytes = Mode13hWidth;

// 16-bit wrap-around without signed overflow.
constexpr int16_t Wrap(int32_t value) {
    return static_cast<int16_t>(static_cast<uint16_t>(value));
}
}  // namespace

// A face that leaves the rows 0..199 is drawn only where it crosses them: rows outside the table
// are skipped (the edge positions are still stepped as if walked), so no byte outside EdgeTable or
// the surface is touched. Columns need no guard: an edge's column is read from 8 bits, so every
// limit stays within 0..320 and a run within its row; columns or edge extents out of range just
// get what the 16-bit arithmetic gives. Inside the rows nothing is skipped and nothing differs.

void FillQuad(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3, int16_t x4,
              int16_t y4, uint8_t colour, uint16_t surface) {
    for (EdgeLimits& row : EdgeTable) row = {NoLeft, NoRight};
    int16_t minY = y1, maxY = y1;
    if (y2 < minY) minY = y2;
    if (y2 > maxY) maxY = y2;
    if (y3 < minY) minY = y3;
    if (y3 > maxY) maxY = y3;
    if (y4 < minY) minY = y4;
    if (y4 > maxY) maxY = y4;
    ScanEdge(x1, y1, x2, y2);
    ScanEdge(x2, y2, x3, y3);
    ScanEdge(x3, y3, x4, y4);
    ScanEdge(x4, y4, x1, y1);
    int32_t first = minY < 0 ? 0 : minY;
    int32_t last = maxY > EdgeRows - 1 ? EdgeRows - 1 : maxY;
    for (int32_t y = first; y <= last; ++y)
        AddSpan(EdgeTable[y].Left, EdgeTable[y].Right, static_cast<int16_t>(y), colour, surface);
}

void ScanEdge(int16_t xa, int16_t ya, int16_t xb, int16_t yb) {
    if (ya == yb) return;  // a horizontal edge marks nothing, not even its ends
    if (ya > yb) {         // always walk downwards
        int16_t t = xa;
        xa = xb;
        xb = t;
        t = ya;
        ya = yb;
        yb = t;
    }
    int32_t dy = int32_t{yb} - ya;  // widened: only a face far outside the screen needs it
    int16_t numerator = Wrap(int32_t{static_cast<uint16_t>(xb - xa)} << 8);
    int16_t slope = Wrap(numerator / dy);  // truncated toward zero
    int32_t first = ya < 0 ? 0 : ya;
    int32_t last = yb > EdgeRows - 1 ? EdgeRows - 1 : yb;
    // 8.8 position: the high byte is the column.
    uint16_t position = static_cast<uint16_t>(xa * 256 + (first - ya) * slope);
    for (int32_t y = first; y <= last; ++y) {
        int16_t column = static_cast<int16_t>(position >> 8);
        if (column < EdgeTable[y].Left) EdgeTable[y].Left = column;
        if (column > EdgeTable[y].Right) EdgeTable[y].Right = column;
        position = static_cast<uint16_t>(position + slope);
    }
}

void AddSpan(int16_t left, int16_t right, int16_t y, uint8_t colour, uint16_t surface) {
    int16_t count = Wrap(int32_t{right} - left);
    if (count <= 0) return;
    AddToBytes(surface, static_cast<uint16_t>(y * RowBytes + left), static_cast<uint16_t>(count),
               colour);
}
