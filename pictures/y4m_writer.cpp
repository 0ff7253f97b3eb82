/*
 * Writes the stream as the pictures arrive: the header before the first, then each picture as a
 * tag and three full planes. The bytes of the latest frame stay in frame_, so Take can write them
 * again for refreshes that passed without a picture before it builds the new frame over them.
 */
#include "pictures/y4m_writer.h"

#include <cmath>
#include <cstring>

namespace {

constexpr char FrameTag[] = "FRAME\n";
constexpr size_t FrameTagLength = sizeof FrameTag - 1;

}  // namespace

// At scale 1 without Aspect, 320 x 200 pixels of shape 5:6 give 1600:1200, which is 4:3.
std::string Y4mRecorder::Header(const Enlargement& e) {
    return "YUV4MPEG2 W" + std::to_string(e.Width()) + " H" + std::to_string(e.Height()) +
           " F70086:1000 Ip " + (e.Aspect ? "A1:1" : "A5:6") + " C444 XCOLORRANGE=LIMITED\n";
}

// White gives Y' = 16 + 219 = 235 and both chromas 128; pure blue has cb = 0.5, so Cb = 128 + 112
// = 240.
std::array<uint8_t, 768> Y4mRecorder::YCbCr(const std::array<uint8_t, 768>& rgb) {
    constexpr double Kr = 0.2126, Kb = 0.0722, Kg = 1 - Kr - Kb;
    std::array<uint8_t, 768> out{};
    for (int i = 0; i < 256; ++i) {
        double r = rgb[i * 3] / 255.0, g = rgb[i * 3 + 1] / 255.0, b = rgb[i * 3 + 2] / 255.0;
        double y = Kr * r + Kg * g + Kb * b;
        double cb = (b - y) / (2 * (1 - Kb)), cr = (r - y) / (2 * (1 - Kr));
        out[i * 3] = uint8_t(std::lround(16 + 219 * y));
        out[i * 3 + 1] = uint8_t(std::lround(128 + 224 * cb));
        out[i * 3 + 2] = uint8_t(std::lround(128 + 224 * cr));
    }
    return out;
}

void Y4mRecorder::Take(const Picture& picture) {
    if (Frames() == 0) {
        std::string header = Header(Shape());
        if (!Write(header.data(), header.size())) return;
    } else {
        // The refreshes that showed nothing new showed the frame before.
        for (uint64_t r = lastRefresh_ + 1; r < picture.Refresh; ++r)
            if (!Write(frame_.data(), frame_.size())) return;
    }
    // Moved on only after the repeats: from refresh 10 to 13 the loop writes the old frame twice,
    // for 11 and 12.
    lastRefresh_ = picture.Refresh;

    std::vector<uint8_t> indices = Enlarge(picture.Pixels.data(), Shape());
    std::array<uint8_t, 768> colours = YCbCr(ShownPalette(picture.Dac));
    const size_t plane = indices.size();
    frame_.resize(FrameTagLength + 3 * plane);
    std::memcpy(frame_.data(), FrameTag, FrameTagLength);
    uint8_t* y = frame_.data() + FrameTagLength;
    uint8_t *cb = y + plane, *cr = cb + plane;
    for (size_t i = 0; i < plane; ++i) {
        const uint8_t* c = &colours[indices[i] * 3];
        y[i] = c[0], cb[i] = c[1], cr[i] = c[2];
    }
    Write(frame_.data(), frame_.size());
}
