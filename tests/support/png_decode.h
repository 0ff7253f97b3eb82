// Reading back a PNG as the screen it pictures, 8-bit (red, green, blue) per pixel, for the
// tests of the screenshots.
#pragma once

#include <png.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct Shot {
    int Width = 0, Height = 0;
    std::vector<uint8_t> Rgb;
    std::array<uint8_t, 3> At(int x, int y) const {
        const uint8_t* p = &Rgb[(size_t(y) * Width + x) * 3];
        return {p[0], p[1], p[2]};
    }
};

// Empty when the file is missing or no PNG.
inline Shot ReadPng(const std::string& path) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    Shot shot;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return shot;
    image.format = PNG_FORMAT_RGB;
    shot.Rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, shot.Rgb.data(), 0, nullptr)) return Shot{};
    shot.Width = int(image.width), shot.Height = int(image.height);
    return shot;
}
