// The text mode's character generator: code page 437 in 8 x 16 dots, generated at build time
// from the system's VGA-style console fonts. Row 0 is the top; bit 7 is the leftmost dot.
#pragma once

#include <cstdint>

extern const uint8_t VgaFont[256][16];
