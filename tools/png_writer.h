// PNG files through libpng.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// An 8-bit indexed picture with a 256-entry palette of 8-bit (red, green, blue). On failure it
// returns false with libpng's reason in `error`.
bool WriteIndexedPng(const std::string& path, int width, int height, const uint8_t* indices,
                     const std::array<uint8_t, 768>& palette, std::string& error);

// A true-colour picture, (red, green, blue) per pixel.
bool WriteRgbPng(const std::string& path, int width, int height, const uint8_t* rgb,
                 std::string& error);
