// The presentation of a front end that shows pixels, on surfaces in memory: a picture painted after
// others, only where they changed, comes out exactly as the same picture painted whole on a fresh
// surface, and the parts reported as changed cover every pixel that did change. At widths that
// scale the picture whole, that do not, and that are narrower than the picture.
#include "frontend/pixels/presentation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "render/screen.h"
#include "tests/support/support.h"

namespace {

// The demo's first frames from fixed angles, then its credits.
const DemoShown& DemoPictures() {
    static const DemoShown demo = ShowDemo(12);
    return demo;
}

// Black is not zero here, so that a border left unpainted shows.
const PixelFormat Format{16, 8, 0, 0xFF000000};
// A 16-bit display's: 5, 6 and 5 bits.
const PixelFormat Format16{11, 5, 0, 0, 2, 3, 2, 3};
constexpr uint8_t Garbage = 0x5A;

struct Canvas {
    int width, height, bytes;
    std::vector<uint8_t> pixels;
    Canvas(int w, int h, const PixelFormat& format)
        : width(w), height(h), bytes(format.Bytes), pixels(size_t(w) * h * bytes, Garbage) {}
    Surface Memory() { return {pixels.data(), width, height, width * bytes}; }
    uint32_t At(int x, int y) const {
        uint32_t pixel = 0;
        std::memcpy(&pixel, &pixels[(size_t(y) * width + x) * bytes], size_t(bytes));
        return pixel;
    }
};

bool Inside(const std::vector<PixelRect>& rects, int x, int y) {
    for (const PixelRect& r : rects)
        if (x >= r.X && x < r.X + r.Width && y >= r.Y && y < r.Y + r.Height) return true;
    return false;
}

struct Size {
    int width, height;
};
// 3 x 320 wide; 800, not a multiple of 320; 200, narrower than the picture; one letterboxed
// across, one down.
constexpr Size Sizes[] = {{960, 720}, {800, 600}, {200, 150}, {1100, 720}, {640, 700}};

// The sequences of pictures shown one after the other.
std::vector<std::pair<std::string, std::vector<Picture>>> Sequences() {
    const DemoShown& d = DemoPictures();
    Picture blinked = d.credits, typed = d.credits, moved = d.credits;
    blinked.Refresh = d.credits.Refresh + 16;  // the cursor's other phase
    typed.Text[2 * (5 * 80 + 7)] = 'X';
    moved.CursorRow = uint8_t(moved.CursorRow - 3);
    return {
        {"frames in turn", d.frames},
        {"a frame after another", {d.frames[0], d.frames[9]}},
        {"the credits after the frames", {d.frames[0], d.frames[1], d.credits}},
        {"a frame after the credits", {d.credits, d.frames[3]}},
        {"the cursor blinks", {d.credits, blinked, d.credits}},
        {"a character changes", {d.credits, typed}},
        {"the cursor moves", {d.credits, moved}},
    };
}

TEST(Presentation, PaintingWhatChangedEqualsPaintingWhole) {
    for (const PixelFormat& format : {Format, Format16}) {
        for (Size size : Sizes) {
            for (const auto& [name, pictures] : Sequences()) {
                SCOPED_TRACE(name + " at " + std::to_string(size.width) + " x " +
                             std::to_string(size.height) + ", " + std::to_string(format.Bytes * 8) +
                             " bits");
                Presentation shown(format, false);
                Canvas after(size.width, size.height, format);
                bool whole = false;
                for (size_t i = 0; i + 1 < pictures.size(); ++i)
                    if (shown.Take(pictures[i])) shown.Paint(after.Memory(), whole);
                Canvas before = after;
                std::vector<PixelRect> written;
                whole = false;
                if (shown.Take(pictures.back())) written = shown.Paint(after.Memory(), whole);

                Presentation fresh(format, false);
                Canvas expected(size.width, size.height, format);
                ASSERT_TRUE(fresh.Take(pictures.back()));
                bool freshWhole = false;
                fresh.Paint(expected.Memory(), freshWhole);
                EXPECT_TRUE(freshWhole);

                int wrong = 0, unreported = 0;
                for (int y = 0; y < size.height; ++y) {
                    for (int x = 0; x < size.width; ++x) {
                        wrong += after.At(x, y) != expected.At(x, y);
                        if (!whole && after.At(x, y) != before.At(x, y) && !Inside(written, x, y))
                            ++unreported;
                    }
                }
                EXPECT_EQ(wrong, 0) << "pixels that differ from a whole painting";
                EXPECT_EQ(unreported, 0) << "changed pixels outside the parts reported";
            }
        }
    }
}

// Every pixel of a painting is the monitor's colour of the picture's pixel that it shows, laid
// out as the output wants it: 8 bits to a component in either order, or the high bits of each
// on a 16-bit display. A frame whose palette has every component different, and the credits.
TEST(Presentation, EachPixelHasItsColourInTheOutputsLayout) {
    Picture coloured = DemoPictures().frames.back();
    for (int i = 0; i < 768; ++i) coloured.Dac[size_t(i)] = uint8_t(i * (i % 3 + 3) % 64);
    struct Layout {
        const char* name;
        PixelFormat format;
        uint32_t (*pack)(const uint8_t* rgb);
    } layouts[] = {
        {"XRGB",
         {16, 8, 0, 0},
         [](const uint8_t* c) { return uint32_t(c[0] << 16 | c[1] << 8 | c[2]); }},
        {"ABGR",
         {0, 8, 16, 0xFF000000},
         [](const uint8_t* c) { return uint32_t(0xFF000000u | c[2] << 16 | c[1] << 8 | c[0]); }},
        {"RGB565", Format16,
         [](const uint8_t* c) {
             return uint32_t((c[0] >> 3) << 11 | (c[1] >> 2) << 5 | c[2] >> 3);
         }},
    };
    for (const Picture& picture : {coloured, DemoPictures().credits}) {
        RgbImage want;
        RenderPicture(picture, CursorPhase(picture.Refresh), BlinkPhase(picture.Refresh), want);
        for (const Layout& layout : layouts) {
            for (Size size : {Size{960, 720}, Size{800, 600}}) {
                SCOPED_TRACE(std::string(layout.name) + " at " + std::to_string(size.width) +
                             (picture.Graphics ? ", mode 13h" : ", text"));
                Presentation shown(layout.format, false);
                Canvas painted(size.width, size.height, layout.format);
                bool whole = false;
                ASSERT_TRUE(shown.Take(picture));
                shown.Paint(painted.Memory(), whole);
                PixelRect area = PictureArea(size.width, size.height);
                int wrong = 0;
                for (int y = area.Y; y < area.Y + area.Height; ++y)
                    for (int x = area.X; x < area.X + area.Width; ++x) {
                        size_t source =
                            size_t((y - area.Y) * want.Height / area.Height) * want.Width +
                            size_t((x - area.X) * want.Width / area.Width);
                        wrong += painted.At(x, y) != layout.pack(&want.Pixels[source * 3]);
                    }
                EXPECT_EQ(wrong, 0);
            }
        }
    }
}

// For a texture the frame is kept at the picture's own size, and the part reported as changed
// holds every pixel of it that did.
TEST(Presentation, TheTexturesFrameFollowsEveryPicture) {
    for (const auto& [name, pictures] : Sequences()) {
        SCOPED_TRACE(name);
        Presentation shown(Format, true);
        for (size_t i = 0; i + 1 < pictures.size(); ++i)
            if (shown.Take(pictures[i])) shown.Presented();
        Frame32 before = shown.Frame();
        bool any = shown.Take(pictures.back());
        PixelRect changed = shown.Changed();

        Presentation fresh(Format, true);
        fresh.Take(pictures.back());
        const Frame32& frame = shown.Frame();
        ASSERT_EQ(frame.Width, fresh.Frame().Width);
        ASSERT_EQ(frame.Height, fresh.Frame().Height);
        EXPECT_EQ(frame.Pixels, fresh.Frame().Pixels);
        if (before.Pixels.size() != frame.Pixels.size()) continue;  // a new size: all of it
        int unreported = 0;
        for (int y = 0; y < frame.Height; ++y)
            for (int x = 0; x < frame.Width; ++x) {
                size_t i = size_t(y) * frame.Width + x;
                if (frame.Pixels[i] != before.Pixels[i] && (!any || !Inside({changed}, x, y)))
                    ++unreported;
            }
        EXPECT_EQ(unreported, 0);
    }
}

// What a screenshot is taken from: the picture shown looks as the last one taken, the pixels of
// mode 13h brought up to date in place, the text screen in the blink phases it shows.
TEST(Presentation, WhatIsShownLooksAsTheLastPicture) {
    auto look = [](const Picture& p) {
        RgbImage image;
        if (p.Graphics) {
            image.Pixels.assign(p.Pixels.begin(), p.Pixels.end());
            image.Pixels.insert(image.Pixels.end(), p.Dac.begin(), p.Dac.end());
        } else {
            RenderPicture(p, CursorPhase(p.Refresh), BlinkPhase(p.Refresh), image);
        }
        return image.Pixels;
    };
    for (bool keepFrame : {false, true}) {
        for (const auto& [name, pictures] : Sequences()) {
            SCOPED_TRACE(name + (keepFrame ? " for a texture" : " for a surface"));
            Presentation shown(Format, keepFrame);
            for (const Picture& picture : pictures) shown.Take(picture);
            EXPECT_TRUE(look(shown.Shown()) == look(pictures.back()));
        }
    }
}

TEST(Presentation, PictureAreaIsFourToThreeAndWholeMultiplesWhereItFits) {
    struct Case {
        int width, height;
        PixelRect area;
    } cases[] = {
        {960, 720, {0, 0, 960, 720}},     // exactly three times
        {1000, 720, {20, 0, 960, 720}},   // wider: centred across
        {800, 600, {80, 60, 640, 480}},   // down to twice, which fits
        {960, 400, {320, 80, 320, 240}},  // low: the height decides (533 wide), then 320
        {200, 150, {0, 0, 200, 150}},     // narrower than one: as large as fits
        {200, 600, {0, 225, 200, 150}},
    };
    for (const Case& c : cases) {
        PixelRect a = PictureArea(c.width, c.height);
        EXPECT_TRUE(a == c.area) << c.width << " x " << c.height << ": " << a.X << "," << a.Y << " "
                                 << a.Width << " x " << a.Height;
    }
}

}  // namespace
