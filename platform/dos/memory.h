// What the rest of the DOS platform tells the memory operations (memory.cpp).
#pragma once

#include <cstdint>

// Bytes from offset 0 of the segment on were written by something the memory operations do not
// follow: what they knew of them is forgotten.
void Overwritten(uint16_t segment, uint32_t bytes);
// The BIOS has just set mode 13h, which clears display memory to 0.
void DisplayCleared();

extern "C" {
// Forgets the surface the memory operations know; the platform's start-up calls it first.
void ForgetSurface();
}
