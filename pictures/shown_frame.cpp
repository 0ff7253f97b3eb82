#include "pictures/shown_frame.h"

#include <algorithm>

int Enlargement::FirstRowOf(int row) const {
    if (!Aspect) return row * Scale;
    // The smallest y with y * 5 / (6 * Scale) >= row.
    return (row * Scale * 6 + 4) / 5;
}

std::vector<uint8_t> Enlarge(const uint8_t* frame, const Enlargement& e) {
    const int width = e.Width(), height = e.Height();
    std::vector<uint8_t> out(size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = &out[size_t(y) * width];
        if (y > 0 && e.SourceRow(y) == e.SourceRow(y - 1)) {
            std::copy(row - width, row, row);
            continue;
        }
        // Each source pixel Scale times (SourceColumn, without a division for every pixel).
        const uint8_t* source = frame + e.SourceRow(y) * FrameWidth;
        for (int x = 0; x < FrameWidth; ++x)
            for (int s = 0; s < e.Scale; ++s) *row++ = source[x];
    }
    return out;
}
