// Whole frames as the capture tool writes them, checked three ways: against a picture worked out
// by hand for the head-on view, against a reference of the frame written here from the drawing
// rules alone (no code shared with the program), and against pinned hashes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int Width = 320, Height = 200, FrameBytes = Width * Height;
using Frame = std::vector<uint8_t>;

// Runs the capture tool with the start angles and Escape read in the last frame; returns every
// frame it presented, one after another.
Frame Capture(int x, int y, int z, int frames) {
    static int run = 0;
    std::string file = testing::TempDir() + "golden-" + std::to_string(getpid()) + "-" +
                       std::to_string(run++) + ".bin";
    std::string command = "timeout 60 '" CUBE_CAPTURE "' --angles " + std::to_string(x) + "," +
                          std::to_string(y) + "," + std::to_string(z) + " --frames " +
                          std::to_string(frames) + " --raw '" + file + "' >/dev/null";
    int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    std::ifstream in(file, std::ios::binary);
    Frame bytes{std::istreambuf_iterator<char>(in), {}};
    std::remove(file.c_str());
    EXPECT_EQ(bytes.size(), size_t(frames) * FrameBytes) << command;
    bytes.resize(size_t(frames) * FrameBytes);
    return bytes;
}

Frame FrameOf(const Frame& capture, int n) {  // n counts from 1
    return Frame(capture.begin() + (n - 1) * FrameBytes, capture.begin() + n * FrameBytes);
}

uint64_t Fnv1a(const Frame& bytes) {
    uint64_t hash = 0xcbf29ce484222325u;
    for (uint8_t b : bytes) hash = (hash ^ b) * 0x100000001b3u;
    return hash;
}

// The reference. The cube's numbers never leave 16 bits, so plain int arithmetic gives what 16-bit
// arithmetic gives; the scale-back by 256 rounds down, the perspective division toward zero.
struct Point {
    int X, Y;
};

int Sine(int angle) {
    return int(std::round(std::sin((angle & 255) * (std::numbers::pi / 128)) * 256));
}
int Down(int value) {
    return int(std::floor(value / 256.0));
}

constexpr int Cube[6][4][3] = {
    {{-50, -50, 50}, {-50, 50, 50}, {50, 50, 50}, {50, -50, 50}},
    {{-50, -50, -50}, {-50, 50, -50}, {50, 50, -50}, {50, -50, -50}},
    {{-50, -50, -50}, {-50, 50, -50}, {-50, 50, 50}, {-50, -50, 50}},
    {{50, -50, -50}, {50, 50, -50}, {50, 50, 50}, {50, -50, 50}},
    {{50, -50, 50}, {50, -50, -50}, {-50, -50, -50}, {-50, -50, 50}},
    {{50, 50, 50}, {50, 50, -50}, {-50, 50, -50}, {-50, 50, 50}},
};

std::array<Point, 4> ReferenceFace(int face, int ax, int ay, int az) {
    int sx = Sine(ax), cx = Sine(ax + 64), sy = Sine(ay), cy = Sine(ay + 64);
    int sz = Sine(az), cz = Sine(az + 64);
    std::array<Point, 4> corners;
    for (int v = 0; v < 4; ++v) {
        auto [x, y, z] = Cube[face - 1][v];
        int y1 = Down(y * cx - z * sx), z1 = Down(y * sx + z * cx);
        int x2 = Down(x * cy - z1 * sy), z2 = Down(x * sy + z1 * cy);
        int x3 = Down(x2 * cz - y1 * sz), y3 = Down(x2 * sz + y1 * cz);
        int d = z2 + 350;
        corners[v] = {x3 * 256 / d + 160, y3 * 256 / d + 100};
    }
    return corners;
}

Frame ReferenceFrame(int ax, int ay, int az) {
    Frame frame(FrameBytes, 0);
    for (int face = 1; face <= 6; ++face) {
        std::array<Point, 4> p = ReferenceFace(face, ax, ay, az);
        int left[Height], right[Height];
        std::fill(left, left + Height, 320);
        std::fill(right, right + Height, 0);
        int top = Height, bottom = -1;
        for (int e = 0; e < 4; ++e) {
            Point a = p[e], b = p[(e + 1) % 4];
            top = std::min(top, a.Y), bottom = std::max(bottom, a.Y);
            if (a.Y == b.Y) continue;
            if (a.Y > b.Y) std::swap(a, b);
            int slope = (b.X - a.X) * 256 / (b.Y - a.Y);  // toward zero, in 1/256 pixel
            for (int k = 0; k <= b.Y - a.Y; ++k) {
                int column = (a.X * 256 + k * slope) / 256;
                left[a.Y + k] = std::min(left[a.Y + k], column);
                right[a.Y + k] = std::max(right[a.Y + k], column);
            }
        }
        for (int y = top; y <= bottom; ++y)
            for (int x = left[y]; x < right[y]; ++x) frame[y * Width + x] += face;
    }
    return frame;
}

// The head-on view (all angles 0), worked out by hand: the near face 1 is the square 128..191 x
// 68..132, the far face 2 the square 118..201 x 58..142, and each of the four side faces is the
// trapezoid between them, its slanted edges at 45 degrees.
struct Span {
    int Row, Left, Right, Colour;  // columns Left..Right-1
};

std::vector<Span> HeadOnSpans() {
    std::vector<Span> spans;
    for (int y = 68; y <= 132; ++y) spans.push_back({y, 128, 192, 1});
    for (int y = 58; y <= 142; ++y) spans.push_back({y, 118, 202, 2});
    for (int y = 58; y <= 142; ++y) {
        int inset = y < 68 ? 68 - y : y > 132 ? y - 132 : 0;  // rows from the near square
        spans.push_back({y, 118, 128 - inset, 3});
        spans.push_back({y, 192 + inset, 202, 4});
    }
    for (int k = 0; k <= 10; ++k) {
        spans.push_back({58 + k, 118 + k, 202 - k, 5});
        spans.push_back({132 + k, 128 - k, 192 + k, 6});
    }
    return spans;
}

Frame HeadOnFrame() {
    Frame frame(FrameBytes, 0);
    for (const Span& s : HeadOnSpans())
        for (int x = s.Left; x < s.Right; ++x) frame[s.Row * Width + x] += s.Colour;
    return frame;
}

int Differences(const Frame& a, const Frame& b) {
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

}  // namespace

TEST(Reference, HandsOnTheFacesTheRulesGive) {
    // The two faces whose corners are known: face 1 at angles 0, and face 2 at (1, 32, 62) with
    // the widest edge of the whole motion, 92 columns from vertex 1 to vertex 2.
    std::array<Point, 4> near = ReferenceFace(1, 0, 0, 0), far = ReferenceFace(2, 0, 0, 0);
    std::array<Point, 4> wide = ReferenceFace(2, 1, 32, 62);
    const int expected[3][8] = {{128, 68, 128, 132, 192, 132, 192, 68},
                                {118, 58, 118, 142, 202, 142, 202, 58},
                                {205, 99, 113, 100, 125, 151, 198, 150}};
    const std::array<Point, 4>* got[3] = {&near, &far, &wide};
    for (int f = 0; f < 3; ++f)
        for (int v = 0; v < 4; ++v) {
            EXPECT_EQ((*got[f])[v].X, expected[f][2 * v]) << f << "/" << v;
            EXPECT_EQ((*got[f])[v].Y, expected[f][2 * v + 1]) << f << "/" << v;
        }
    EXPECT_EQ(Differences(ReferenceFrame(0, 0, 0), HeadOnFrame()), 0);
}

TEST(GoldenFrames, HeadOnTheCubeIsTheHandDrawnPicture) {
    // Frame 1 shows the start angles advanced once by (3, 1, 2): from (250, 254, 252), frame 2 is
    // the head-on view.
    Frame capture = Capture(250, 254, 252, 2);
    Frame headOn = FrameOf(capture, 2);
    EXPECT_EQ(Differences(headOn, HeadOnFrame()), 0);
    EXPECT_EQ(Differences(FrameOf(capture, 1), ReferenceFrame(253, 255, 254)), 0);

    // What each face adds, by area: 64 x 65 and 84 x 85 for the squares, 10 x 65 + 2 x 45 for the
    // sides, 11 rows of 84 down to 64 for the top and bottom.
    int area[7] = {};
    for (const Span& s : HeadOnSpans()) area[s.Colour] += s.Right - s.Left;
    EXPECT_EQ((std::vector<int>(area + 1, area + 7)),
              (std::vector<int>{4160, 7140, 740, 740, 814, 814}));
    long sum = 0;
    for (uint8_t b : headOn) sum += b;
    EXPECT_EQ(sum, 4160 * 1 + 7140 * 2 + 740 * 3 + 740 * 4 + 814 * 5 + 814 * 6);
    EXPECT_EQ(headOn[58 * Width + 117], 0);
    EXPECT_EQ(headOn[58 * Width + 118], 2 + 5);   // the far square's corner, on the top face
    EXPECT_EQ(headOn[100 * Width + 150], 1 + 2);  // looking through the near and far faces
    EXPECT_EQ(headOn[100 * Width + 120], 2 + 3);
    EXPECT_EQ(headOn[100 * Width + 201], 2 + 4);
    EXPECT_EQ(headOn[100 * Width + 202], 0);
    EXPECT_EQ(headOn[143 * Width + 150], 0);
}

TEST(GoldenFrames, TheMotionRepeatsAfter256Frames) {
    Frame capture = Capture(0, 0, 0, 257);
    EXPECT_EQ(FrameOf(capture, 257), FrameOf(capture, 1));
    EXPECT_EQ(Differences(FrameOf(capture, 256), HeadOnFrame()), 0);  // (768, 256, 512) mod 256
    for (int n = 1; n <= 257; ++n)
        EXPECT_EQ(Differences(FrameOf(capture, n), ReferenceFrame(3 * n, n, 2 * n)), 0)
            << "frame " << n;
}

TEST(GoldenFrames, PinnedFrames) {
    struct Case {
        int X, Y, Z, Frames;  // start angles; the last frame is the one pinned
        uint64_t Hash;
    } cases[] = {
        {250, 254, 252, 2, 0xcfa68660ba44da35},  // head on
        {254, 31, 60, 1, 0xbdcb285f1951cf11},    // (1, 32, 62), the widest edge
        {0, 0, 0, 1, 0xe07798747cb14bf0},       {100, 200, 50, 3, 0x1e6005955ed19689},
        {17, 99, 201, 5, 0xb9f48a740b4dd806},
    };
    for (const Case& c : cases) {
        Frame last = FrameOf(Capture(c.X, c.Y, c.Z, c.Frames), c.Frames);
        int n = c.Frames;
        EXPECT_EQ(Differences(last, ReferenceFrame(c.X + 3 * n, c.Y + n, c.Z + 2 * n)), 0);
        EXPECT_EQ(Fnv1a(last), c.Hash) << std::hex << "0x" << Fnv1a(last) << " from " << std::dec
                                       << c.X << "," << c.Y << "," << c.Z;
    }
}
