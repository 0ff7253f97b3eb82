#include "frontend/screenshot.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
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

// A file size limit (ulimit -f) that a write meets sends SIGXFSZ, whose default action would end
// the demo. Held back for this thread while the screenshot is written, and then taken away, it
// leaves only the write's failure (EFBIG), which is said; its disposition stays whatever whoever
// started us made it, for every other write.
class FileSizeSignalHeld {
  public:
    FileSizeSignalHeld() {
        sigemptyset(&signal_);
        sigaddset(&signal_, SIGXFSZ);
        pthread_sigmask(SIG_BLOCK, &signal_, &before_);
    }
    ~FileSizeSignalHeld() {
        // One that was held already before is not ours to take.
        timespec now{};
        if (!sigismember(&before_, SIGXFSZ))
            while (sigtimedwait(&signal_, nullptr, &now) == SIGXFSZ) {
            }
        pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    }
    FileSizeSignalHeld(const FileSizeSignalHeld&) = delete;
    FileSizeSignalHeld& operator=(const FileSizeSignalHeld&) = delete;

  private:
    sigset_t signal_, before_;
};

}  // namespace

std::string SaveScreenshot(const Picture& picture, bool cursorOn, bool blinkOn) {
    std::time_t now = std::time(nullptr);
    for (int n = 1; n < 100; ++n) {
        std::string name = ScreenshotName(now, n);
        // Made here first, so that no file already there is ever written over.
        int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return "cube: cannot save a screenshot here: " + std::string(strerror(errno));
        close(fd);
        std::string error;
        FileSizeSignalHeld held;
        if (Write(name, picture, cursorOn, blinkOn, error)) return "cube: screenshot " + name;
        unlink(name.c_str());
        return "cube: cannot save the screenshot " + name + ": " + error;
    }
    return "cube: cannot save a screenshot: too many this second";
}
