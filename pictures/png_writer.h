// PNG files through libpng.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "pictures/output_file.h"

// An 8-bit indexed picture with a 256-entry palette of 8-bit (red, green, blue), written whole to
// `out`, which the caller then finishes. On failure it returns false with the reason in `error`.
bool WriteIndexedPng(OutputFile& out, int width, int height, const uint8_t* indices,
                     const std::array<uint8_t, 768>& palette, std::string& error);

// A true-colour picture, (red, green, blue) per pixel.
bool WriteRgbPng(OutputFile& out, int width, int height, const uint8_t* rgb, std::string& error);

// The same into a file of its own, which replaces an earlier one only once it is whole.
bool WriteIndexedPng(const std::string& path, int width, int height, const uint8_t* indices,
                     const std::array<uint8_t, 768>& palette, std::string& error);
bool WriteRgbPng(const std::string& path, int width, int height, const uint8_t* rgb,
                 std::string& error);
