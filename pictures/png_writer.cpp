/*
 * Encodes a picture completely in memory, then hands the finished bytes to an OutputFile in a
 * single write. The functions given an OutputFile only choose the pixel format and row size for
 * the shared encoder and leave Finish to their caller; those given a path also open and finish the
 * file. A failure returns false with its reason in `error`, which success leaves as it was.
 */
#include "pictures/png_writer.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace {

// libpng's simplified interface, into memory: no longjmp to guard against, the palette and the
// samples go into the file as they are given, and the output sees every byte it is asked to
// write, so a failed write is reported with its own reason.
bool Write(OutputFile& out, int width, int height, uint32_t format, const void* pixels,
           int rowBytes, const void* colormap, int colormapEntries, std::string& error) {
    png_image image;
    // libpng needs the fields not set below to be zero, its opaque pointer among them.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = format;
    image.colormap_entries = png_uint_32(colormapEntries);
    // An upper bound computed from the fields above, so they must be set first. `size` goes in as
    // the capacity and comes back as the encoded length.
    std::vector<uint8_t> png(PNG_IMAGE_PNG_SIZE_MAX(image));
    png_alloc_size_t size = png.size();
    if (!png_image_write_to_memory(&image, png.data(), &size, 0, pixels, rowBytes, colormap)) {
        error = image.message[0] ? image.message : "cannot be encoded";
        png_image_free(&image);
        return false;
    }
    if (out.Write(png.data(), size)) return true;
    error = out.Error();
    return false;
}

template <typename Writer>
bool ToFile(const std::string& path, std::string& error, Writer write) {
    OutputFile out;
    if (!out.Open(path)) {
        error = out.Error();
        return false;
    }
    // `write` has already set `error`. Leaving without Finish lets the destructor discard the
    // temporary file.
    if (!write(out)) return false;
    if (out.Finish()) return true;
    error = out.Error();
    return false;
}

}  // namespace

bool WriteIndexedPng(OutputFile& out, int width, int height, const uint8_t* indices,
                     const std::array<uint8_t, 768>& palette, std::string& error) {
    return Write(out, width, height, PNG_FORMAT_RGB_COLORMAP, indices, width, palette.data(), 256,
                 error);
}

bool WriteRgbPng(OutputFile& out, int width, int height, const uint8_t* rgb, std::string& error) {
    // The row size is in bytes: 320 pixels take 960 here, but 320 as indices.
    return Write(out, width, height, PNG_FORMAT_RGB, rgb, width * 3, nullptr, 0, error);
}

bool WriteIndexedPng(const std::string& path, int width, int height, const uint8_t* indices,
                     const std::array<uint8_t, 768>& palette, std::string& error) {
    return ToFile(path, error, [&](OutputFile& out) {
        return WriteIndexedPng(out, width, height, indices, palette, error);
    });
}

bool WriteRgbPng(const std::string& path, int width, int height, const uint8_t* rgb,
                 std::string& error) {
    return ToFile(path, error,
                  [&](OutputFile& out) { return WriteRgbPng(out, width, height, rgb, error); });
}
