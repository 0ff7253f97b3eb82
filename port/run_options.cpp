/*
 * Strict parsing of numeric option text: ParseAngles cuts at the commas and ParseWhole
 * range-checks each piece.
 */
#include "port/run_options.h"

#include <charconv>

bool ParseWhole(std::string_view text, long low, long high, long& out) {
    long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty() || value < low ||
        value > high)
        return false;
    out = value;
    return true;
}

bool ParseAngles(std::string_view text, uint8_t angles[3]) {
    for (int axis = 0; axis < 3; ++axis) {
        size_t comma = text.find(',');
        // A comma must follow the first two angles and not the third, so "1,2" and "1,2,3,4" both
        // fail, though earlier angles are already stored.
        if ((axis < 2) != (comma != std::string_view::npos)) return false;
        long angle = 0;
        if (!ParseWhole(text.substr(0, comma), 0, 254, angle)) return false;
        angles[axis] = uint8_t(angle);
        text = axis < 2 ? text.substr(comma + 1) : std::string_view();
    }
    return true;
}
