/*
 * Both public functions describe their picture's layout to one helper, which has libpng write the
 * whole file in a single call. Rows are packed without padding, top first, and `error` is set only
 * on failure.
 */
#include "tools/png_writer.h"

#include <png.h>

#include <cstring>

namespace {

// libpng's simplified interface: no longjmp to guard against, and the palette and the samples
// go into the file as they are given.
bool Write(const std::string& path, int width, int height, uint32_t format, const void* pixels,
           int rowBytes, const void* colormap, int colormapEntries, std::string& error) {
    png_image image;
    // Clearing the structure also nulls libpng's internal pointer, which must be so before the
    // first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = format;
    image.colormap_entries = png_uint_32(colormapEntries);
    if (png_image_write_to_file(&image, path.c_str(), 0, pixels, rowBytes, colormap)) return true;
    error = image.message[0] ? image.message : "cannot be written";
    png_image_free(&image);
    return false;
}

}  // namespace

bool WriteIndexedPng(const std::string& path, int width, int height, const uint8_t* indices,
                     const std::array<uint8_t, 768>& palette, std::string& error) {
    // One index byte per pixel makes the row step equal to the width; the palette's 768 bytes are
    // 256 entries of three.
    return Write(path, width, height, PNG_FORMAT_RGB_COLORMAP, indices, width, palette.data(), 256,
                 error);
}

bool WriteRgbPng(const std::string& path, int width, int height, const uint8_t* rgb,
                 std::string& error) {
    return Write(path, width, height, PNG_FORMAT_RGB, rgb, width * 3, nullptr, 0, error);
}
