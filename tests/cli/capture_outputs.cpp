// The capture tool's pictures and video from the outside, each decoded again and set against
// the frames of the same run's --raw: the PNG is the last frame, the GIF every second one, the
// video and the WebP every one, each at the size and shape asked for and in the colours of the
// demo's palette.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/png_decode.h"
#include "tests/support/support.h"
#include "tests/support/video_decode.h"
#include "tests/support/webp_decode.h"

namespace {

constexpr int Width = 320, Height = 200, FrameBytes = Width * Height, Frames = 5;

struct Shape {
    int Scale;
    bool Aspect;
    int PictureWidth() const { return Width * Scale; }
    int PictureHeight() const { return Aspect ? Height * Scale * 6 / 5 : Height * Scale; }
    // The frame's pixel that picture pixel (x, y) shows: rows repeated 6 for every 5 with Aspect.
    size_t Source(int x, int y) const {
        int row = Aspect ? y * 5 / (6 * Scale) : y / Scale;
        return size_t(row) * Width + x / Scale;
    }
};

void PrintTo(const Shape& s, std::ostream* os) {
    *os << "--scale " << s.Scale << (s.Aspect ? " --aspect" : "");
}

struct Outputs {
    std::vector<uint8_t> Raw;
    std::string Png, Gif, Y4m, Webp;
};

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// One run of the tool with every output of frames, from fixed start angles.
Outputs Capture(Shape shape) {
    std::string base = testing::TempDir() + "outputs-" + std::to_string(getpid()) + "-" +
                       std::to_string(shape.Scale) + (shape.Aspect ? "a" : "");
    Outputs run{{}, base + ".png", base + ".gif", base + ".y4m", base + ".webp"};
    std::string command = "timeout 60 '" CUBE_CAPTURE "' --angles 10,20,30 --frames " +
                          std::to_string(Frames) + " --scale " + std::to_string(shape.Scale) +
                          (shape.Aspect ? " --aspect" : "") + " --raw '" + base + ".raw' --png '" +
                          run.Png + "' --gif '" + run.Gif + "' --y4m '" + run.Y4m + "' --webp '" +
                          run.Webp + "'";
    int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    std::string raw = Slurp(base + ".raw");
    std::remove((base + ".raw").c_str());
    run.Raw.assign(raw.begin(), raw.end());
    EXPECT_EQ(run.Raw.size(), size_t(Frames) * FrameBytes);
    run.Raw.resize(size_t(Frames) * FrameBytes);
    return run;
}

void Remove(const Outputs& run) {
    for (const std::string* path : {&run.Png, &run.Gif, &run.Y4m, &run.Webp})
        std::remove(path->c_str());
}

// The RGB picture of raw frame n (from 0) through a palette, at the shape's size.
std::vector<uint8_t> Shown(const Outputs& run, int n, const std::vector<uint8_t>& palette,
                           Shape s) {
    const uint8_t* frame = &run.Raw[size_t(n) * FrameBytes];
    std::vector<uint8_t> rgb;
    for (int y = 0; y < s.PictureHeight(); ++y)
        for (int x = 0; x < s.PictureWidth(); ++x) {
            const uint8_t* c = &palette[frame[s.Source(x, y)] * 3];
            rgb.insert(rgb.end(), c, c + 3);
        }
    return rgb;
}

struct IndexedPng {
    int Width = 0, Height = 0;
    std::vector<uint8_t> Indices, Palette;
};

bool ReadIndexedPng(const std::string& path, IndexedPng& out) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB_COLORMAP;
    out.Width = int(image.width), out.Height = int(image.height);
    out.Indices.resize(size_t(out.Width) * out.Height);
    out.Palette.assign(256 * 3, 0);
    return png_image_finish_read(&image, nullptr, out.Indices.data(), 0, out.Palette.data()) &&
           image.colormap_entries == 256;
}

// Each test runs the tool in its shape and reads its PNG, whose palette is the demo's colours;
// the outputs go afterwards, however the test ended.
class CaptureOutputs : public testing::TestWithParam<Shape> {
  protected:
    void SetUp() override {
        run = Capture(shape);
        ASSERT_TRUE(ReadIndexedPng(run.Png, png));
    }
    void TearDown() override { Remove(run); }

    const Shape shape = GetParam();
    Outputs run;
    IndexedPng png;
};

TEST_P(CaptureOutputs, PngIsTheLastFrameInTheDemosPalette) {
    EXPECT_EQ(png.Width, shape.PictureWidth());
    ASSERT_EQ(png.Height, shape.PictureHeight());
    // The DAC as the demo leaves it (its face ramp over mode 13h's colours), each six-bit
    // component widened to eight.
    auto widen = [](int c) { return uint8_t(c << 2 | c >> 4); };
    const std::array<uint8_t, 768> dac = DemoPalette();
    for (size_t i = 0; i < dac.size(); ++i) EXPECT_EQ(png.Palette[i], widen(dac[i])) << i / 3;
    std::vector<uint8_t> rgb;
    for (uint8_t i : png.Indices)
        rgb.insert(rgb.end(), &png.Palette[i * 3], &png.Palette[i * 3 + 3]);
    EXPECT_TRUE(rgb == Shown(run, Frames - 1, png.Palette, shape));
    EXPECT_FALSE(rgb == Shown(run, Frames - 2, png.Palette, shape));
}

TEST_P(CaptureOutputs, GifShowsEverySecondFrame) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(run.Gif.c_str(), &error);
    ASSERT_TRUE(gif);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    EXPECT_EQ(gif->SWidth, shape.PictureWidth());
    ASSERT_EQ(gif->SHeight, shape.PictureHeight());
    ASSERT_EQ(gif->ImageCount, (Frames + 1) / 2);
    std::vector<uint8_t> canvas(size_t(gif->SWidth) * gif->SHeight * 3);
    for (int k = 0; k < gif->ImageCount; ++k) {
        const SavedImage& image = gif->SavedImages[k];
        const GifImageDesc& d = image.ImageDesc;
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        ASSERT_LE(d.Left + d.Width, gif->SWidth);
        ASSERT_LE(d.Top + d.Height, gif->SHeight);
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                const GifColorType& c = map->Colors[image.RasterBits[y * d.Width + x]];
                uint8_t* to = &canvas[(size_t(d.Top + y) * gif->SWidth + d.Left + x) * 3];
                to[0] = c.Red, to[1] = c.Green, to[2] = c.Blue;
            }
        EXPECT_TRUE(canvas == Shown(run, 2 * k, png.Palette, shape)) << "GIF frame " << k;
    }
    DGifCloseFile(gif, &error);
}

TEST_P(CaptureOutputs, VideoHasEveryFrameInTheDemosColours) {
    DecodedY4m video = ReadY4m(run.Y4m, size_t(shape.PictureWidth()) * shape.PictureHeight());
    EXPECT_TRUE(video.WellFormed);
    EXPECT_EQ(video.Header, "YUV4MPEG2 W" + std::to_string(shape.PictureWidth()) + " H" +
                                std::to_string(shape.PictureHeight()) + " F70086:1000 Ip " +
                                (shape.Aspect ? "A1:1" : "A5:6") + " C444 XCOLORRANGE=LIMITED\n");
    ASSERT_EQ(video.Frames.size(), size_t(Frames));
    for (int k = 0; k < Frames; ++k)
        EXPECT_LE(LargestDifference(Bt709ToRgb(video.Frames[k]), Shown(run, k, png.Palette, shape)),
                  2)
            << "video frame " << k;
}

// Every frame, losslessly, each from its refresh to the next to the millisecond (a refresh is
// 800 x 449 dots of 25.175 MHz), looping for ever.
TEST_P(CaptureOutputs, WebpShowsEveryFrameAtTheDisplaysSpeed) {
    DecodedWebp webp = ReadWebp(run.Webp);
    ASSERT_TRUE(webp.Read);
    EXPECT_EQ(webp.Width, shape.PictureWidth());
    ASSERT_EQ(webp.Height, shape.PictureHeight());
    EXPECT_EQ(webp.LoopCount, 0u);
    ASSERT_EQ(webp.Frames.size(), size_t(Frames));
    for (int k = 0; k < Frames; ++k) {
        EXPECT_TRUE(webp.Frames[k].Rgb == Shown(run, k, png.Palette, shape)) << "WebP frame " << k;
        EXPECT_TRUE(webp.Frames[k].Opaque) << k;
        int64_t next = (k + 1) * 800 * 449 * int64_t(1'000'000'000) / 25'175'000;  // ns
        EXPECT_LE(std::abs(webp.Frames[k].End * int64_t(1'000'000) - next), 500'000) << k;
    }
}

// The final screen as the window draws it: the credits, the same whatever the start angles and
// the number of frames, so the README's picture of them (made by `make docs`) is the reference.
TEST(CaptureTextPng, IsTheCreditsScreenAsPictured) {
    std::string path = testing::TempDir() + "credits-" + std::to_string(getpid()) + ".png";
    std::string command = "timeout 60 '" CUBE_CAPTURE "' --frames 7 --text-png '" + path + "'";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    Shot shown = ReadPng(path);
    Shot pictured = ReadPng(CUBE_SOURCE_DIR "/docs/credits.png");
    std::remove(path.c_str());
    EXPECT_EQ(shown.Width, 720);
    EXPECT_EQ(shown.Height, 400);
    ASSERT_FALSE(shown.Rgb.empty());
    EXPECT_TRUE(shown.Rgb == pictured.Rgb && shown.Width == pictured.Width &&
                shown.Height == pictured.Height)
        << "--text-png differs from docs/credits.png: if the drawing changed on purpose, make docs";
}

INSTANTIATE_TEST_SUITE_P(Shapes, CaptureOutputs,
                         testing::Values(Shape{1, false}, Shape{2, true}, Shape{3, false}),
                         [](const testing::TestParamInfo<Shape>& info) {
                             return "Scale" + std::to_string(info.param.Scale) +
                                    (info.param.Aspect ? "Aspect" : "");
                         });

}  // namespace
