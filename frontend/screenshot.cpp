/*
 * Turns the PC's current picture into a PNG file in the current folder. SaveScreenshot claims a
 * free name by creating an empty file, then hands the path to Write, which fills it by one of two
 * routes. Graphics stay palette indices and go out with their palette; text is rendered to RGB and
 * scaled to the fixed size first. Either route reports failure through the error string, which
 * ends up in the returned line.
 */
#include "frontend/screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "pictures/png_writer.h"
#include "pictures/shown_frame.h"
#include "render/screen.h"

std::string ScreenshotName(std::time_t when, int n) {
    tm local;
    localtime_r(&when, &local);
    char name[64];
    std::strftime(name, sizeof name, "cube-%Y-%m-%d-%H%M%S", &local);
    std::string result = name;
    // The first picture of a second has no suffix, the second ends in "-2".
    if (n > 1) result += "-" + std::to_string(n);
    return result + ".png";
}

namespace {

bool Write(const std::string& path, const Picture& picture, bool cursorOn, bool blinkOn,
           std::string& error) {
    if (picture.Graphics) {
        // The same enlargement as the capture tool's at scale 4 with the monitor's aspect.
        Enlargement monitor{4, true};
        std::vector<uint8_t> pixels = Enlarge(picture.Pixels.data(), monitor);
        return WriteIndexedPng(path, monitor.Width(), monitor.Height(), pixels.data(),
                               ShownPalette(picture.Dac), error);
    }
    RgbImage text;
    RenderPicture(picture, cursorOn, blinkOn, text);
    std::vector<uint8_t> rgb(size_t(ScreenshotWidth) * ScreenshotHeight * 3);
    uint8_t* out = rgb.data();
    for (int y = 0; y < ScreenshotHeight; ++y) {
        // Nearest dot, rounded down: with 400 rows, y = 959 takes row 959 * 400 / 960 = 399, so
        // the index never reaches Height.
        const uint8_t* row =
            &text.Pixels[size_t(y * text.Height / ScreenshotHeight) * text.Width * 3];
        for (int x = 0; x < ScreenshotWidth; ++x, out += 3)
            std::memcpy(out, row + size_t(x * text.Width / ScreenshotWidth) * 3, 3);
    }
    return WriteRgbPng(path, ScreenshotWidth, ScreenshotHeight, rgb.data(), error);
}

}  // namespace

std::string SaveScreenshot(const Picture& picture, bool cursorOn, bool blinkOn) {
    std::time_t now = std::time(nullptr);
    for (int n = 1; n < 100; ++n) {
        std::string name = ScreenshotName(now, n);
        // Made here first, so that no file already there is ever written over.
        int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        // Only a taken name is worth another number; other errors, such as a read-only folder,
        // would repeat for each n.
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return "cube: cannot save a screenshot here: " + std::string(strerror(errno));
        close(fd);
        std::string error;
        if (Write(name, picture, cursorOn, blinkOn, error)) return "cube: screenshot " + name;
        // The file is ours, created above, so a failed write leaves no empty or partial PNG
        // behind.
        unlink(name.c_str());
        return "cube: cannot save the screenshot " + name + ": " + error;
    }
    return "cube: cannot save a screenshot: too many this second";
}
