// The capture tool's picture and video writers: the files are decoded again (libpng, giflib, and
// the video by the standard's own formulas) and compared with the frames the virtual display
// presented, pixel for pixel and colour for colour.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

#include "pictures/gif_writer.h"
#include "pictures/png_writer.h"
#include "pictures/shown_frame.h"
#include "pictures/webp_writer.h"
#include "pictures/y4m_writer.h"
#include "tests/support/support.h"
#include "tests/support/video_decode.h"
#include "tests/support/webp_decode.h"

namespace {

// Builds a temporary file name that is unique to the running test, so it may only be called from
// inside a test: current_test_info() is null outside one.
std::string TempPath(const std::string& name) {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    // The process too: two builds' tests running at once must not write each other's files.
    std::string unique = std::string(test->test_suite_name()) + "_" + test->name() + "_" +
                         std::to_string(getpid()) + "_" + name;
    // Slashes would be read as directories that do not exist; gtest puts them into the names of
    // parameterised tests.
    for (char& c : unique)
        if (c == '/') c = '_';
    return testing::TempDir() + unique;
}

// The presented frames of a demo run from fixed start angles that ends with Escape in `frames`.
std::vector<Picture> PresentedFrames(int frames) {
    DemoShown shown = ShowDemo(frames, {10, 20, 30});
    // A failed EXPECT_EQ does not stop the caller, which still gets whatever frames were
    // presented. That is why the tests assert the number of frames before they index into them.
    EXPECT_EQ(shown.code, 0);
    return shown.frames;
}

// The RGB picture that a frame enlarged by `e` shows through its DAC.
std::vector<uint8_t> ShownRgb(const Picture& frame, const Enlargement& e) {
    // Indices are enlarged first and only then coloured, so this gives the expected picture
    // without going through any of the writers under test.
    std::vector<uint8_t> indices = Enlarge(frame.Pixels.data(), e);
    std::array<uint8_t, 768> palette = ShownPalette(frame.Dac);
    std::vector<uint8_t> rgb(indices.size() * 3);
    uint8_t* to = rgb.data();
    for (uint8_t i : indices) {
        // The index is promoted to int before it is multiplied, so i * 3 reaches 765 for colour
        // 255 without wrapping at 256.
        to[0] = palette[i * 3], to[1] = palette[i * 3 + 1], to[2] = palette[i * 3 + 2];
        to += 3;
    }
    return rgb;
}

// What ReadPng found in the file, with no conversion applied. ColourType starts at -1 because 0 is
// a valid PNG colour type, greyscale.
struct DecodedPng {
    uint32_t Width = 0, Height = 0;
    int BitDepth = 0, ColourType = -1;
    std::vector<uint8_t> Palette;  // PLTE as stored
    std::vector<uint8_t> Rows;     // the samples as stored, rows top first
};

bool ReadPng(const std::string& path, DecodedPng& out) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to here, so every failure in the calls below ends in
    // this one cleanup. The file and the two libpng pointers are set before setjmp and not changed
    // between it and a jump, which keeps their values defined after the jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    int interlace = 0;
    png_get_IHDR(png, info, &out.Width, &out.Height, &out.BitDepth, &out.ColourType, &interlace,
                 nullptr, nullptr);
    png_colorp palette = nullptr;
    int entries = 0;
    // A true colour picture normally carries no PLTE chunk; Palette then stays empty.
    if (png_get_PLTE(png, info, &palette, &entries))
        for (int i = 0; i < entries; ++i)
            out.Palette.insert(out.Palette.end(),
                               {palette[i].red, palette[i].green, palette[i].blue});
    // The row length comes from the file's own header: at 8 bits it is Width bytes for an indexed
    // picture and three times that for RGB. No transformation is requested, so Rows holds exactly
    // the stored samples.
    size_t rowBytes = png_get_rowbytes(png, info);
    out.Rows.resize(rowBytes * out.Height);
    for (uint32_t y = 0; y < out.Height; ++y) png_read_row(png, &out.Rows[y * rowBytes], nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    // Reading each row once gives the whole picture only when it is not interlaced, so an
    // interlaced file counts as a failure even though it was read to its end.
    return interlace == PNG_INTERLACE_NONE;
}

// What ReadGif found: the screen size, and for each image its rectangle, timing and flags. The
// pixels are not kept here but handed to the `drawn` callback as a composed screen.
struct DecodedGif {
    int Width = 0, Height = 0;
    bool Loops = false;  // the application extension asks for endless repetition
    struct Image {
        int Left, Top, Width, Height;
        bool LocalColours;
        int Delay, Disposal, Transparent;
    };
    std::vector<Image> Images;
};

// `drawn` sees the whole screen in RGB after each image has been drawn over the previous ones.
bool ReadGif(const std::string& path, DecodedGif& out,
             const std::function<void(const std::vector<uint8_t>&)>& drawn = nullptr) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif) return false;
    // DGifSlurp loads every image and its extensions in one go. A file without a global colour map
    // is refused, because images without a map of their own fall back on it below.
    if (DGifSlurp(gif) != GIF_OK || !gif->SColorMap) {
        DGifCloseFile(gif, &error);
        return false;
    }
    out.Width = gif->SWidth;
    out.Height = gif->SHeight;
    // One canvas lives through all images and starts out black. Disposal and transparency are not
    // applied while drawing, so the canvas is right only for images that stay in place and are
    // opaque; the whole period test checks both properties.
    std::vector<uint8_t> canvas(size_t(out.Width) * out.Height * 3);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& saved = gif->SavedImages[i];
        // The loop request is a pair of neighbouring blocks: the 11 byte application name, then 3
        // data bytes, which are a 1 and a 16-bit repeat count, low byte first. A count of 0 means
        // endless, so any other count leaves Loops false.
        for (int b = 0; b + 1 < saved.ExtensionBlockCount; ++b) {
            const ExtensionBlock& app = saved.ExtensionBlocks[b];
            const ExtensionBlock& data = saved.ExtensionBlocks[b + 1];
            if (app.Function == APPLICATION_EXT_FUNC_CODE && app.ByteCount == 11 &&
                std::string(reinterpret_cast<char*>(app.Bytes), 11) == "NETSCAPE2.0" &&
                data.ByteCount == 3 && data.Bytes[0] == 1 && data.Bytes[1] == 0 &&
                data.Bytes[2] == 0)
                out.Loops = true;
        }
        const GifImageDesc& d = saved.ImageDesc;
        GraphicsControlBlock control{};
        control.DelayTime = -1;
        DGifSavedExtensionToGCB(gif, i, &control);
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                int index = saved.RasterBits[y * d.Width + x];
                // Pixels with an index beyond the colour map or a place off the screen are
                // skipped, so a malformed image cannot read or write out of bounds here; it shows
                // up as a canvas that does not match.
                if (index >= map->ColorCount || d.Left + x >= out.Width || d.Top + y >= out.Height)
                    continue;
                uint8_t* to = &canvas[(size_t(d.Top + y) * out.Width + d.Left + x) * 3];
                to[0] = map->Colors[index].Red;
                to[1] = map->Colors[index].Green;
                to[2] = map->Colors[index].Blue;
            }
        // The image is appended before the callback runs, so inside `drawn` the index of the image
        // just drawn is Images.size() - 1. The GIF tests rely on this order.
        out.Images.push_back({d.Left, d.Top, d.Width, d.Height, d.ColorMap != nullptr,
                              control.DelayTime, control.DisposalMode, control.TransparentColor});
        if (drawn) drawn(canvas);
    }
    DGifCloseFile(gif, &error);
    return true;
}

TEST(ShownFrame, PaletteWidensSixBitsEvenly) {
    const int cases[][2] = {{0, 0}, {1, 4}, {15, 60}, {16, 65}, {31, 125}, {32, 130}, {63, 255}};
    for (const auto& [six, eight] : cases) {
        std::array<uint8_t, 768> dac{};
        dac[767] = uint8_t(six);
        EXPECT_EQ(ShownPalette(dac)[767], eight) << six;
    }
}

TEST(ShownFrame, EnlargementRepeatsRowsInTheFourThirdsPattern) {
    struct Case {
        int scale;
        bool aspect;
        int width, height;
        std::vector<int> repeats;  // how often source rows 0, 1, 2, ... appear, then again
    };
    // With the aspect correction five source rows become 6 * scale picture rows, and each pattern
    // adds up to that: at scale 2 it is 3 + 2 + 3 + 2 + 2 = 12, at scale 4 it is 24. Over 200
    // source rows this gives 480 and 960.
    const Case cases[] = {
        {1, false, 320, 200, {1}},
        {3, false, 960, 600, {3}},
        {1, true, 320, 240, {2, 1, 1, 1, 1}},
        {2, true, 640, 480, {3, 2, 3, 2, 2}},
        {4, true, 1280, 960, {5, 5, 5, 5, 4}},
        {16, true, 5120, 3840, {20, 19, 19, 19, 19}},
    };
    for (const Case& c : cases) {
        Enlargement e{c.scale, c.aspect};
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " aspect " << c.aspect);
        EXPECT_EQ(e.Width(), c.width);
        ASSERT_EQ(e.Height(), c.height);
        int y = 0;
        for (int row = 0; row < FrameHeight; ++row) {
            // FirstRowOf and SourceRow are checked against each other: FirstRowOf names the first
            // picture row of a source row, and SourceRow must lead back from each of its repeats.
            // The height is asserted beforehand, because the walk assumes the patterns fill the
            // picture.
            ASSERT_EQ(e.FirstRowOf(row), y) << row;
            for (int r = 0; r < c.repeats[row % c.repeats.size()]; ++r, ++y)
                ASSERT_EQ(e.SourceRow(y), row) << y;
        }
        EXPECT_EQ(y, c.height);
        // One past the last source row is a valid argument and gives the height, so the rows of a
        // block can be computed as the difference of two FirstRowOf values.
        EXPECT_EQ(e.FirstRowOf(FrameHeight), c.height);
        EXPECT_EQ(e.SourceColumn(c.width - 1), FrameWidth - 1);
    }
}

TEST(ShownFrame, EnlargedPixelsComeFromTheirSourcePixel) {
    std::vector<uint8_t> frame(64000);
    // Neighbours in a row differ by 7 and pixels one below the other by 193, both modulo 256, so a
    // picture shifted by one column or one row cannot pass.
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint8_t(i * 7 + i / 320);
    Enlargement e{3, true};
    std::vector<uint8_t> big = Enlarge(frame.data(), e);
    ASSERT_EQ(big.size(), size_t(960 * 720));
    for (int y = 0; y < e.Height(); ++y)
        for (int x = 0; x < e.Width(); ++x)
            ASSERT_EQ(big[y * 960 + x], frame[e.SourceRow(y) * 320 + e.SourceColumn(x)])
                << x << "," << y;
}

TEST(PngWriter, IndexedPictureKeepsIndicesAndThePaletteAsShown) {
    std::vector<Picture> frames = PresentedFrames(5);
    ASSERT_EQ(frames.size(), 5u);
    const Picture& last = frames.back();
    for (Enlargement e : {Enlargement{1, false}, Enlargement{1, true}, Enlargement{4, true}}) {
        SCOPED_TRACE(testing::Message() << e.Width() << " x " << e.Height());
        std::string path = TempPath("frame.png"), error;
        std::vector<uint8_t> pixels = Enlarge(last.Pixels.data(), e);
        std::array<uint8_t, 768> palette = ShownPalette(last.Dac);
        ASSERT_TRUE(WriteIndexedPng(path, e.Width(), e.Height(), pixels.data(), palette, error))
            << error;
        DecodedPng png;
        ASSERT_TRUE(ReadPng(path, png));
        EXPECT_EQ(png.Width, uint32_t(e.Width()));
        EXPECT_EQ(png.Height, uint32_t(e.Height()));
        EXPECT_EQ(png.ColourType, PNG_COLOR_TYPE_PALETTE);
        EXPECT_EQ(png.BitDepth, 8);
        EXPECT_EQ(png.Palette, std::vector<uint8_t>(palette.begin(), palette.end()));
        EXPECT_TRUE(png.Rows == pixels);
        // At the plain size the rows must equal the display's own pixels. This comparison does not
        // involve Enlarge, on which the one above depends for both sides.
        if (e.Scale == 1 && !e.Aspect) {
            EXPECT_TRUE(std::equal(png.Rows.begin(), png.Rows.end(), last.Pixels.begin()));
        }
        std::remove(path.c_str());
    }
}

TEST(PngWriter, TrueColourPictureKeepsItsSamples) {
    std::vector<uint8_t> rgb(720 * 400 * 3);
    // A row has 2160 bytes, which is not a multiple of 251, so the pattern shifts from row to row,
    // and the three samples of a pixel usually differ. Swapped channels or repeated rows would
    // therefore show.
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i % 251);
    std::string path = TempPath("text.png"), error;
    ASSERT_TRUE(WriteRgbPng(path, 720, 400, rgb.data(), error)) << error;
    DecodedPng png;
    ASSERT_TRUE(ReadPng(path, png));
    EXPECT_EQ(png.ColourType, PNG_COLOR_TYPE_RGB);
    EXPECT_EQ(png.BitDepth, 8);
    EXPECT_EQ(png.Width, 720u);
    EXPECT_TRUE(png.Rows == rgb);
    std::remove(path.c_str());
}

TEST(PngWriter, UnwritablePathGivesTheReason) {
    std::vector<uint8_t> pixels(64000);
    std::string error;
    EXPECT_FALSE(WriteIndexedPng("/nonexistent/dir/x.png", 320, 200, pixels.data(), {}, error));
    EXPECT_FALSE(error.empty());
}

// One whole period of the motion: every second frame, drawn over the previous one, must give
// exactly the frame the display presented, on time to the centisecond and looping seamlessly.
TEST(GifRecorder, WholePeriodPlaysEverySecondFrameAtTheDisplaysSpeed) {
    std::vector<Picture> frames = PresentedFrames(256);
    ASSERT_EQ(frames.size(), 256u);
    for (Enlargement e : {Enlargement{1, false}, Enlargement{2, true}}) {
        SCOPED_TRACE(testing::Message() << e.Width() << " x " << e.Height());
        std::string path = TempPath("cube.gif"), error;
        GifRecorder gif;
        ASSERT_TRUE(gif.Open(path, e, error)) << error;
        for (const Picture& p : frames) gif.Add(p);
        ASSERT_TRUE(gif.Close(error)) << error;

        DecodedGif decoded;
        size_t matching = 0;
        // The callback runs while ReadGif is still filling `decoded`, and compares the screen
        // after image k with presented frame 2k. The bound on 2 * k keeps a file with too many
        // images from indexing past the frames; the image count is asserted afterwards.
        ASSERT_TRUE(ReadGif(path, decoded, [&](const std::vector<uint8_t>& canvas) {
            size_t k = decoded.Images.size() - 1;
            if (2 * k < frames.size() && canvas == ShownRgb(frames[2 * k], e)) ++matching;
        }));
        EXPECT_EQ(matching, 128u);
        EXPECT_EQ(decoded.Width, e.Width());
        EXPECT_EQ(decoded.Height, e.Height());
        EXPECT_TRUE(decoded.Loops);
        ASSERT_EQ(decoded.Images.size(), 128u);
        // Start times are summed up from the delays and each is compared with the display's time,
        // so rounding must not accumulate. Two refreshes last about 2.85 centiseconds: the images
        // start at 3, 6, 9 and 11, the true times being 2.85, 5.71, 8.56 and 11.41, and the fourth
        // delay is therefore 2.
        int start = 0;  // centiseconds
        for (size_t k = 0; k < decoded.Images.size(); ++k) {
            const DecodedGif::Image& image = decoded.Images[k];
            SCOPED_TRACE(k);
            const Picture& frame = frames[2 * k];
            // Within half a centisecond of when the display showed it.
            int64_t shown = int64_t(frame.Refresh - frames[0].Refresh) * Vga::RefreshPeriod;
            EXPECT_LE(std::abs(int64_t(start) * 10'000'000 - shown), 5'000'000);
            EXPECT_TRUE(image.Delay == 2 || image.Delay == 3) << image.Delay;
            EXPECT_EQ(image.Disposal, DISPOSE_DO_NOT);
            EXPECT_EQ(image.Transparent, NO_TRANSPARENT_COLOR);
            EXPECT_FALSE(image.LocalColours);
            // The first image has to cover the screen. The later ones must be cut down to the part
            // that moved, here to less than a third of the area.
            if (k > 0) {
                EXPECT_LT(image.Width * image.Height, e.Width() * e.Height() / 3);
            }
            start += image.Delay;
        }
        // The loop lasts as long as 256 refreshes, to the nearest centisecond.
        EXPECT_EQ(start, 365);
        std::remove(path.c_str());
    }
}

// Frames made by hand: which are kept, how long each shows, what each stores.
Picture Frame(uint64_t refresh, uint8_t fill, uint8_t blueOfColour1 = 63) {
    // Sets all that the recorders look at when they decide whether to take a picture: fresh,
    // graphics, and mode 13h. A test that wants a picture ignored clears one of the flags
    // afterwards.
    Picture p;
    p.Refresh = refresh;
    p.Fresh = true;
    p.Graphics = true;
    p.Mode = 0x13;
    p.Pixels.fill(fill);
    // One pixel at column 100, row 150 has colour 1 whatever the fill is, so a change to that
    // colour's blue alters just this spot when the fill is another index.
    p.Pixels[150 * 320 + 100] = 1;
    p.Dac[1 * 3 + 2] = blueOfColour1;
    return p;
}

TEST(GifRecorder, KeepsFramesTwoRefreshesApartAndMergesStills) {
    struct Case {
        const char* name;
        std::vector<Picture> offered;
        std::vector<int> delays;
    };
    // Both pictures lie at refresh 3, between the two good frames. Had one been taken, the first
    // image would have lasted 4 centiseconds instead of 6.
    Picture text = Frame(3, 9);
    text.Graphics = false;
    Picture stale = Frame(3, 9);
    stale.Fresh = false;
    // Delays are differences between rounded times, at about 1.43 centiseconds a refresh. In the
    // gap case the frames at 0, 5 and 7 are kept, and the last ends at 9: the times 0, 7.13, 9.99
    // and 12.84 round to 0, 7, 10 and 13, which gives 7, 3 and 3.
    const Case cases[] = {
        {"one frame shows for two refreshes", {Frame(0, 0)}, {3}},
        {"odd count: the last kept shows for two", {Frame(0, 0), Frame(1, 1), Frame(2, 2)}, {3, 3}},
        {"a gap keeps its time",
         {Frame(0, 0), Frame(1, 1), Frame(5, 2), Frame(6, 3), Frame(7, 4)},
         {7, 3, 3}},
        {"an unchanged frame lengthens the previous",
         {Frame(0, 0), Frame(2, 0), Frame(4, 5)},
         {6, 3}},
        {"text and stale pictures are ignored", {Frame(0, 0), text, stale, Frame(4, 5)}, {6, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = TempPath("hand.gif"), error;
        GifRecorder gif;
        ASSERT_TRUE(gif.Open(path, {1, false}, error));
        for (const Picture& p : c.offered) gif.Add(p);
        ASSERT_TRUE(gif.Close(error)) << error;
        DecodedGif decoded;
        ASSERT_TRUE(ReadGif(path, decoded));
        std::vector<int> delays;
        for (const auto& image : decoded.Images) delays.push_back(image.Delay);
        EXPECT_EQ(delays, c.delays);
        std::remove(path.c_str());
    }
}

TEST(GifRecorder, StoresOnlyWhatChangedOnScreen) {
    std::string path = TempPath("rect.gif"), error;
    GifRecorder gif;
    // At scale 2 with the aspect correction each column doubles and five rows become twelve, so
    // the source rows are not all equally high and the rectangles below depend on where in the
    // five they lie.
    Enlargement e{2, true};
    ASSERT_TRUE(gif.Open(path, e, error));
    Picture first = Frame(0, 0);
    Picture moved = Frame(2, 0);
    moved.Pixels[10 * 320 + 20] = 7;
    moved.Pixels[12 * 320 + 30] = 7;
    // Same indices, colour 1 changes: only the pixel of colour 1 changes on screen, and with
    // the palette the frame needs colours of its own.
    Picture recoloured = moved;
    recoloured.Refresh = 4;
    recoloured.Dac[1 * 3 + 2] = 20;
    for (const Picture* p : {&first, &moved, &recoloured}) gif.Add(*p);
    ASSERT_TRUE(gif.Close(error)) << error;

    DecodedGif decoded;
    std::vector<std::vector<uint8_t>> canvases;
    // Each canvas is copied, because ReadGif draws the next image over the same buffer.
    ASSERT_TRUE(ReadGif(path, decoded, [&](const auto& canvas) { canvases.push_back(canvas); }));
    ASSERT_EQ(decoded.Images.size(), 3u);
    const auto& whole = decoded.Images[0];
    EXPECT_EQ(std::vector<int>({whole.Left, whole.Top, whole.Width, whole.Height}),
              std::vector<int>({0, 0, 640, 480}));
    // Columns 20..30 and rows 10..12, enlarged: rows 10..12 become picture rows 24..31.
    const auto& box = decoded.Images[1];
    EXPECT_EQ(std::vector<int>({box.Left, box.Top, box.Width, box.Height}),
              std::vector<int>({40, 24, 22, 8}));
    EXPECT_FALSE(box.LocalColours);
    // Column 100 becomes 200 and 201. Row 150 is the first of its group of five, so it starts at
    // 150 / 5 * 12 = 360 and is three rows high.
    const auto& dot = decoded.Images[2];
    EXPECT_EQ(std::vector<int>({dot.Left, dot.Top, dot.Width, dot.Height}),
              std::vector<int>({200, 360, 2, 3}));
    EXPECT_TRUE(dot.LocalColours);
    // The rectangles alone would not reveal wrong colours inside them or damage outside; the
    // composed screens do.
    EXPECT_TRUE(canvases[1] == ShownRgb(moved, e));
    EXPECT_TRUE(canvases[2] == ShownRgb(recoloured, e));
    std::remove(path.c_str());
}

TEST(Y4mRecorder, HeaderGivesSizeRateShapeAndSampling) {
    // Without the correction a pixel is narrower than it is high: 320 x 200 filling a 4:3 screen
    // gives (4 / 3) / (320 / 200) = 5 / 6, at every scale. With it the rows are already stretched
    // and the pixels are square. F is a fraction, 70.086 frames a second.
    const std::pair<Enlargement, const char*> cases[] = {
        {{1, false}, "YUV4MPEG2 W320 H200 F70086:1000 Ip A5:6 C444 XCOLORRANGE=LIMITED\n"},
        {{3, false}, "YUV4MPEG2 W960 H600 F70086:1000 Ip A5:6 C444 XCOLORRANGE=LIMITED\n"},
        {{1, true}, "YUV4MPEG2 W320 H240 F70086:1000 Ip A1:1 C444 XCOLORRANGE=LIMITED\n"},
        {{4, true}, "YUV4MPEG2 W1280 H960 F70086:1000 Ip A1:1 C444 XCOLORRANGE=LIMITED\n"},
    };
    for (auto [e, header] : cases) EXPECT_EQ(Y4mRecorder::Header(e), header);
}

TEST(Y4mRecorder, ColoursFollowBt709InLimitedRange) {
    // The primaries tell the matrix apart: BT.601 would give red a Y' of 81, not 63.
    const struct {
        // Worked for red: Y' is 16 + 219 * 0.2126 = 62.6, rounded to 63, and Cr reaches its upper
        // limit, 128 + 112 = 240. Greys keep both colour differences at 128.
        uint8_t rgb[3], ycbcr[3];
    } cases[] = {
        {{0, 0, 0}, {16, 128, 128}},   {{255, 255, 255}, {235, 128, 128}},
        {{255, 0, 0}, {63, 102, 240}}, {{0, 255, 0}, {173, 42, 26}},
        {{0, 0, 255}, {32, 240, 118}}, {{128, 128, 128}, {126, 128, 128}},
    };
    std::array<uint8_t, 768> rgb{};
    for (size_t i = 0; i < std::size(cases); ++i) std::copy_n(cases[i].rgb, 3, &rgb[i * 3]);
    std::array<uint8_t, 768> ycbcr = Y4mRecorder::YCbCr(rgb);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(std::vector<uint8_t>(&ycbcr[i * 3], &ycbcr[i * 3 + 3]),
                  std::vector<uint8_t>(cases[i].ycbcr, cases[i].ycbcr + 3))
            << int(cases[i].rgb[0]) << "," << int(cases[i].rgb[1]) << "," << int(cases[i].rgb[2]);
}

// Each presented frame, decoded again, shows the colours the display showed, pixel for pixel.
TEST(Y4mRecorder, EveryFrameDecodesBackToTheShownColours) {
    std::vector<Picture> frames = PresentedFrames(5);
    ASSERT_EQ(frames.size(), 5u);
    for (Enlargement e : {Enlargement{1, false}, Enlargement{2, true}}) {
        SCOPED_TRACE(testing::Message() << e.Width() << " x " << e.Height());
        std::string path = TempPath("video.y4m"), error;
        Y4mRecorder y4m;
        ASSERT_TRUE(y4m.Open(path, e, error)) << error;
        for (const Picture& p : frames) y4m.Add(p);
        ASSERT_TRUE(y4m.Close(error)) << error;
        DecodedY4m video = ReadY4m(path, size_t(e.Width()) * e.Height());
        EXPECT_TRUE(video.WellFormed);
        EXPECT_EQ(video.Header, Y4mRecorder::Header(e));
        ASSERT_EQ(video.Frames.size(), frames.size());
        // A difference of up to 2 is allowed because colours are rounded to whole numbers on the
        // way to Y'CbCr and again on the way back.
        for (size_t k = 0; k < frames.size(); ++k)
            EXPECT_LE(LargestDifference(Bt709ToRgb(video.Frames[k]), ShownRgb(frames[k], e)), 2)
                << "frame " << k;
        // Two frames of the motion must differ in the file too, which guards against a recording
        // or a decoder that yields one picture over and over.
        EXPECT_NE(video.Frames[0], video.Frames[1]);
        std::remove(path.c_str());
    }
}

// A refresh that presented nothing new shows the frame before it again, so the video keeps
// the display's time; pictures that are not presented frames are not taken.
TEST(Y4mRecorder, OneFramePerRefreshRepeatingWhatStayedOnScreen) {
    // The first frame is at refresh 10, so time must count from the first frame taken and not from
    // zero. The last has the same indices as the second and only a different blue, 81 instead of
    // 255 as shown, so a changed palette alone must give a new picture.
    const Picture frames[] = {Frame(10, 0), Frame(11, 1), Frame(14, 1, 20)};
    Picture text = Frame(12, 9);
    text.Graphics = false;
    Picture stale = Frame(13, 9);
    stale.Fresh = false;
    std::string path = TempPath("gaps.y4m"), error;
    Y4mRecorder y4m;
    ASSERT_TRUE(y4m.Open(path, {1, false}, error));
    for (const Picture& p : {frames[0], frames[1], text, stale, frames[2]}) y4m.Add(p);
    ASSERT_TRUE(y4m.Close(error)) << error;
    DecodedY4m video = ReadY4m(path, 64000);
    EXPECT_TRUE(video.WellFormed);
    std::vector<int> shown;  // which of the frames each video frame shows
    for (const auto& planes : video.Frames) {
        std::vector<uint8_t> rgb = Bt709ToRgb(planes);
        // A video frame that resembles none of the three stays at -1 and fails the comparison
        // below.
        int which = -1;
        for (int k = 0; k < 3; ++k)
            if (LargestDifference(rgb, ShownRgb(frames[k], {1, false})) <= 2) which = k;
        shown.push_back(which);
    }
    // Refreshes 10 to 14 give five video frames. Those at 12 and 13, where the text and the stale
    // picture were offered, repeat the frame of refresh 11.
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 1, 1, 2}));
    std::remove(path.c_str());
}

// One whole period of the motion: every frame, losslessly, each shown from its refresh to the
// next to the millisecond, and looping seamlessly.
TEST(WebpRecorder, WholePeriodPlaysEveryFrameAtTheDisplaysSpeed) {
    std::vector<Picture> frames = PresentedFrames(256);
    ASSERT_EQ(frames.size(), 256u);
    const Enlargement e{1, false};
    std::string path = TempPath("cube.webp"), error;
    WebpRecorder webp;
    ASSERT_TRUE(webp.Open(path, e, error)) << error;
    for (const Picture& p : frames) webp.Add(p);
    ASSERT_TRUE(webp.Close(error)) << error;

    DecodedWebp decoded = ReadWebp(path);
    ASSERT_TRUE(decoded.Read);
    EXPECT_EQ(decoded.Width, e.Width());
    EXPECT_EQ(decoded.Height, e.Height());
    EXPECT_EQ(decoded.LoopCount, 0u);  // for ever
    ASSERT_EQ(decoded.Frames.size(), 256u);
    int start = 0;
    for (size_t k = 0; k < decoded.Frames.size(); ++k) {
        const DecodedWebp::Frame& frame = decoded.Frames[k];
        SCOPED_TRACE(k);
        EXPECT_TRUE(frame.Rgb == ShownRgb(frames[k], e));
        EXPECT_TRUE(frame.Opaque);
        EXPECT_TRUE(frame.Lossless);
        // Ends within half a millisecond of the next refresh.
        int64_t next = int64_t(frames[k].Refresh + 1 - frames[0].Refresh) * Vga::RefreshPeriod;
        EXPECT_LE(std::abs(int64_t(frame.End) * 1'000'000 - next), 500'000);
        EXPECT_TRUE(frame.End - start == 14 || frame.End - start == 15) << frame.End - start;
        start = frame.End;
    }
    // The loop lasts as long as 256 refreshes, to the nearest millisecond.
    EXPECT_EQ(start, 3653);
    std::remove(path.c_str());
}

// Frames made by hand: at any refresh the animation shows the frame the display showed then,
// however the frames are spaced, from the first frame on and far into a run.
TEST(WebpRecorder, ShowsEachFrameFromItsRefreshToTheNext) {
    struct Case {
        const char* name;
        std::vector<Picture> offered;
        uint64_t end;  // the refresh after the last one shown; 0: a still picture, no animation
    };
    // Frames told apart on screen by the shade of the one pixel of colour 1.
    auto shade = [](uint64_t refresh, uint8_t blue) { return Frame(refresh, 0, blue); };
    Picture text = shade(3, 9);
    text.Graphics = false;
    Picture stale = shade(3, 9);
    stale.Fresh = false;
    const Case cases[] = {
        {"one frame is a still picture", {shade(0, 63)}, 0},
        {"frames that look alike are a still picture", {shade(0, 63), Frame(1, 5, 63)}, 0},
        {"every refresh", {shade(0, 63), shade(1, 50), shade(2, 40)}, 3},
        {"a gap keeps its time", {shade(0, 63), shade(1, 50), shade(5, 40), shade(6, 30)}, 7},
        {"an unchanged frame", {shade(0, 63), shade(1, 63), shade(2, 40)}, 3},
        {"text and stale pictures are ignored", {shade(0, 63), text, stale, shade(4, 40)}, 5},
        {"a late start counts from the first frame", {shade(40, 63), shade(41, 40)}, 42},
        {"far into a run", {shade(0, 63), shade(1'000'000, 50), shade(1'000'001, 40)}, 1'000'002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = TempPath("hand.webp"), error;
        WebpRecorder webp;
        ASSERT_TRUE(webp.Open(path, {1, false}, error));
        for (const Picture& p : c.offered) webp.Add(p);
        ASSERT_TRUE(webp.Close(error)) << error;
        DecodedWebp decoded = ReadWebp(path);
        std::remove(path.c_str());
        ASSERT_TRUE(decoded.Read);
        ASSERT_FALSE(decoded.Frames.empty());
        std::vector<const Picture*> presented;
        for (const Picture& p : c.offered)
            if (p.Graphics && p.Fresh) presented.push_back(&p);
        const uint64_t first = presented[0]->Refresh;
        // The time each refresh began, rounded to the millisecond as a player's clock counts.
        auto at = [&](uint64_t refresh) {
            return int((int64_t(refresh - first) * Vga::RefreshPeriod + 500'000) / 1'000'000);
        };
        EXPECT_EQ(decoded.Frames.back().End, c.end ? at(c.end) : 0);
        if (!c.end) {
            ASSERT_EQ(decoded.Frames.size(), 1u);
            EXPECT_TRUE(decoded.Frames[0].Rgb == ShownRgb(*presented[0], {1, false}));
            continue;
        }
        for (const Picture* p : presented) {
            uint64_t refresh = p->Refresh;
            // The decoded frame that is up at that time.
            auto up = std::find_if(decoded.Frames.begin(), decoded.Frames.end(),
                                   [&](const auto& f) { return f.End > at(refresh); });
            ASSERT_NE(up, decoded.Frames.end()) << refresh;
            EXPECT_TRUE(up->Rgb == ShownRgb(*p, {1, false})) << refresh;
        }
    }
}

// What every recorder shares, whatever its format: a path that cannot be written is refused
// with its reason; without a frame nothing is written and an earlier file stays; a failed write
// stops the recording at once and Close gives its reason.
template <typename Recorder>
class FrameRecorders : public testing::Test {};
using Recorders = testing::Types<GifRecorder, Y4mRecorder, WebpRecorder>;
// The WebP is put together in memory and written at Close, the others as the frames come.
template <typename Recorder>
constexpr bool WritesAsFramesCome = !std::is_same_v<Recorder, WebpRecorder>;
TYPED_TEST_SUITE(FrameRecorders, Recorders);

TYPED_TEST(FrameRecorders, EndAlikeWithoutAFrameAFileOrRoom) {
    std::string error;
    TypeParam nowhere;
    EXPECT_FALSE(nowhere.Open("/nonexistent/dir/x", {}, error));
    EXPECT_EQ(error, std::strerror(ENOENT));

    std::string path = TempPath("none");
    {
        std::ofstream(path) << "earlier";
        TypeParam empty;
        ASSERT_TRUE(empty.Open(path, {}, error)) << error;
        Picture text = Frame(0, 9);
        text.Graphics = false;
        empty.Add(text);
        EXPECT_FALSE(empty.Close(error));
        EXPECT_STREQ(error.c_str(), FrameRecorder::NoFrame);
        std::ifstream in(path);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "earlier");
    }
    std::remove(path.c_str());

    TypeParam full;
    ASSERT_TRUE(full.Open("/dev/full", {}, error)) << error;
    full.Add(Frame(0, 0));
    if (WritesAsFramesCome<TypeParam>) {
        EXPECT_TRUE(full.Failed());
        EXPECT_EQ(full.Error(), std::strerror(ENOSPC));
    }
    full.Add(Frame(2, 1));
    EXPECT_FALSE(full.Close(error));
    EXPECT_EQ(error, std::strerror(ENOSPC));
    struct stat st;
    EXPECT_TRUE(stat("/dev/full", &st) == 0 && S_ISCHR(st.st_mode));
}

}  // namespace
