#include "program/raster/quad_fill.h"

#include "platform/platform.h"

PROGRAM_VARIABLE EdgeLimits EdgeTable[EdgeRows];

// Rows [FreshAbove, EdgeRows - FreshBelow) hold marks, each Left no greater than its Right; every
// other row holds (320, 0), or, while a face is walked, whatever the face before left there: the
// face's first mark of such a row sets both its limits, with nothing to compare. The rows marked
// stay one interval, as each edge of a face starts where the one before ended. Both 0, as at the
// start, have every row marked, at (0, 0).
PROGRAM_VARIABLE int16_t FreshAbove;
PROGRAM_VARIABLE int16_t FreshBelow;

namespace {
constexpr int16_t NoLeft = Mode13hWidth;
constexpr int16_t NoRight = 0;
constexpr int16_t LastRow = EdgeRows - 1;

// 16-bit wrap-around without signed overflow.
constexpr int16_t Wrap(int32_t value) {
    return static_cast<int16_t>(static_cast<uint16_t>(value));
}

// The edge's column on each row from `row` up to `end`, 8.8 `position` stepped by `slope`; the
// position after them.
uint16_t MarkRows(EdgeLimits* row, EdgeLimits* end, uint16_t position, int16_t slope) {
    for (; row != end; ++row) {
        int16_t column = static_cast<int16_t>(position >> 8);
        if (column < row->Left)
            row->Left = column;
        else if (column > row->Right)  // Left <= Right: a column left of Left is not past Right
            row->Right = column;
        position = static_cast<uint16_t>(position + slope);
    }
    return position;
}

// The same on rows no edge of the face has reached yet.
uint16_t MarkFreshRows(EdgeLimits* row, EdgeLimits* end, uint16_t position, int16_t slope) {
    for (; row != end; ++row) {
        int16_t column = static_cast<int16_t>(position >> 8);
        row->Left = column;
        row->Right = column;
        position = static_cast<uint16_t>(position + slope);
    }
    return position;
}

int32_t Clamp(int32_t value, int32_t low, int32_t high) {
    return value < low ? low : value > high ? high : value;
}
}  // namespace

// A face that leaves the rows 0..199 is drawn only where it crosses them: rows outside the table
// are skipped (the edge positions are still stepped as if walked), so no byte outside EdgeTable or
// the surface is touched. Columns need no guard: an edge's column is read from 8 bits, so every
// limit stays within 0..320 and a run within its row; columns or edge extents out of range just
// get what the 16-bit arithmetic gives. Inside the rows nothing is skipped and nothing differs.

// The edge walks and the runs inlined, so that no call of the face's carries its arguments.
[[gnu::flatten]] void FillQuad(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3,
                               int16_t y3, int16_t x4, int16_t y4, uint8_t colour,
                               uint16_t surface) {
    int16_t minY = y1, maxY = y1;
    if (y2 < minY) minY = y2;
    if (y2 > maxY) maxY = y2;
    if (y3 < minY) minY = y3;
    if (y3 > maxY) maxY = y3;
    if (y4 < minY) minY = y4;
    if (y4 > maxY) maxY = y4;
    int32_t first = minY < 0 ? 0 : minY;
    int32_t last = maxY > LastRow ? LastRow : maxY;
    // The reset: every row the edges will not reach. They reach each of the face's rows unless
    // all four corners share one (every edge horizontal), and the first to reach a row sets it.
    // Of the others only the marked ones hold anything but (320, 0).
    bool reaches = minY != maxY && first <= last;
    int32_t from = reaches ? first : EdgeRows, to = reaches ? last + 1 : EdgeRows;
    int32_t markedEnd = EdgeRows - FreshBelow;
    for (int32_t y = FreshAbove; y < markedEnd && y < from; ++y) EdgeTable[y] = {NoLeft, NoRight};
    for (int32_t y = to > FreshAbove ? to : FreshAbove; y < markedEnd; ++y)
        EdgeTable[y] = {NoLeft, NoRight};
    FreshAbove = EdgeRows;
    FreshBelow = EdgeRows;
    ScanEdge(x1, y1, x2, y2);
    ScanEdge(x2, y2, x3, y3);
    ScanEdge(x3, y3, x4, y4);
    ScanEdge(x4, y4, x1, y1);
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
    int32_t last = yb > LastRow ? LastRow : yb;
    if (first > last) return;
    // 8.8 position: the high byte is the column.
    uint16_t position = static_cast<uint16_t>(xa * 256 + (first - ya) * slope);
    int32_t above = Clamp(FreshAbove, first, last + 1);
    int32_t below = Clamp(EdgeRows - FreshBelow, above, last + 1);
    position = MarkFreshRows(EdgeTable + first, EdgeTable + above, position, slope);
    position = MarkRows(EdgeTable + above, EdgeTable + below, position, slope);
    MarkFreshRows(EdgeTable + below, EdgeTable + last + 1, position, slope);
    if (first < FreshAbove) FreshAbove = static_cast<int16_t>(first);
    if (LastRow - last < FreshBelow) FreshBelow = static_cast<int16_t>(LastRow - last);
}

void AddSpan(int16_t left, int16_t right, int16_t y, uint8_t colour, uint16_t surface) {
    int16_t count = Wrap(int32_t{right} - left);
    if (count <= 0) return;
    AddToRow(surface, static_cast<uint16_t>(y), static_cast<uint16_t>(left),
             static_cast<uint16_t>(count), colour);
}
