// Reading back what the video writer wrote, by the stream's and the colour standard's own rules
// (none of the writer's code), for the tests of the writer and of the capture tool.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// A YUV4MPEG2 stream as it lies in the file: the header line, then each frame's three planes.
struct DecodedY4m {
    std::string Header;
    std::vector<std::vector<uint8_t>> Frames;  // Y', Cb, Cr planes one after another
    bool WellFormed = false;                   // every frame tagged and whole, nothing after
};

inline DecodedY4m ReadY4m(const std::string& path, size_t planeBytes) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), {}};
    DecodedY4m out;
    size_t end = bytes.find('\n');
    if (end == std::string::npos) return out;
    out.Header = bytes.substr(0, end + 1);
    size_t at = end + 1;
    while (at < bytes.size()) {
        if (bytes.compare(at, 6, "FRAME\n") != 0 || bytes.size() - at - 6 < 3 * planeBytes)
            return out;
        at += 6;
        out.Frames.emplace_back(bytes.begin() + at, bytes.begin() + at + 3 * planeBytes);
        at += 3 * planeBytes;
    }
    out.WellFormed = true;
    return out;
}

// BT.709 in limited range (Y' 16..235, Cb and Cr 16..240) back to 8-bit (red, green, blue).
inline std::vector<uint8_t> Bt709ToRgb(const std::vector<uint8_t>& planes) {
    constexpr double Kr = 0.2126, Kb = 0.0722, Kg = 1 - Kr - Kb;
    const size_t n = planes.size() / 3;
    std::vector<uint8_t> rgb(n * 3);
    auto byte = [](double v) { return uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    for (size_t i = 0; i < n; ++i) {
        double y = (planes[i] - 16) / 219.0, pb = (planes[n + i] - 128) / 224.0,
               pr = (planes[2 * n + i] - 128) / 224.0;
        double r = y + 2 * (1 - Kr) * pr, b = y + 2 * (1 - Kb) * pb;
        double g = (y - Kr * r - Kb * b) / Kg;
        rgb[i * 3] = byte(r), rgb[i * 3 + 1] = byte(g), rgb[i * 3 + 2] = byte(b);
    }
    return rgb;
}

// The largest difference of two samples; 256 when the sizes differ.
inline int LargestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) return 256;
    int largest = 0;
    for (size_t i = 0; i < a.size(); ++i) largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}
