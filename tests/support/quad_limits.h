// A four-sided face as the filler's tests and its fuzzer hand it over, and whether it keeps to
// the filler's limits.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

struct Corner {
    int16_t X, Y;
};
using Corners = std::array<Corner, 4>;

// Inside the limits: corners in columns 0..255 and rows 0..199, and each edge's extent (the x of
// its lower end minus the x of its upper end) within -128..127. A horizontal edge marks nothing,
// so its extent does not matter.
inline bool InsideLimits(const Corners& c) {
    for (int i = 0; i < 4; ++i) {
        Corner a = c[i], b = c[(i + 1) % 4];
        if (a.X < 0 || a.X > 255 || a.Y < 0 || a.Y > 199) return false;
        if (a.Y == b.Y) continue;
        if (a.Y > b.Y) std::swap(a, b);
        if (b.X - a.X < -128 || b.X - a.X > 127) return false;
    }
    return true;
}
