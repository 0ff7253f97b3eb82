// The sine table, the angles, and the cube's rotation and projection.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <set>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "program/geometry/cube.h"
#include "program/geometry/sine_table.h"
#include "program/raster/quad_fill.h"
#include "tests/support/support.h"
#include "virtual_pc/memory.h"

namespace {

// The table's rule evaluated here at run time with the C library: sin(i * 2pi/256) * 256,
// halves away from zero (std::round).
double RuleExact(int i) {
    return std::sin(static_cast<double>(i) * (std::numbers::pi / 128)) * 256;
}

void SetAngles(uint8_t x, uint8_t y, uint8_t z) {
    AngleX = x;
    AngleY = y;
    AngleZ = z;
    AdvanceAngles(0, 0, 0);  // refreshes the cached sines and cosines
}

struct Point {
    int16_t X, Y;
};
using Quad = std::array<Point, 4>;

}  // namespace

TEST(SineTable, EveryEntryIsTheRuleComputedAtRunTime) {
    std::fill(std::begin(SineTable), std::end(SineTable), int16_t{0x7777});
    BuildSineTable();
    double closest = 1;
    int closestIndex = -1;
    for (int i = 0; i < 256; ++i) {
        double exact = RuleExact(i);
        EXPECT_EQ(SineTable[i], std::round(exact)) << "entry " << i;
        // Distance from a rounding tie: if it is large, no evaluation of the rule can disagree.
        double fromTie = std::abs(std::abs(exact - std::trunc(exact)) - 0.5);
        if (fromTie < closest) closest = fromTie, closestIndex = i;
    }
    EXPECT_EQ(closestIndex, 229);
    EXPECT_GT(closest, 0.0007);
    EXPECT_LT(closest, 0.0008);
}

TEST(SineTable, KnownValuesAndSymmetries) {
    BuildSineTable();
    const std::pair<int, int16_t> known[] = {
        {0, 0},    {1, 6},    {2, 13},     {3, 19},     {16, 98},    {32, 181}, {61, 255},
        {62, 256}, {63, 256}, {64, 256},   {65, 256},   {66, 256},   {67, 255}, {96, 181},
        {127, 6},  {128, 0},  {160, -181}, {192, -256}, {229, -157}, {255, -6},
    };
    for (auto [i, value] : known) EXPECT_EQ(SineTable[i], value) << "entry " << i;

    std::vector<int> full, negativeFull;
    for (int i = 0; i < 256; ++i) {
        if (SineTable[i] == 256) full.push_back(i);
        if (SineTable[i] == -256) negativeFull.push_back(i);
        EXPECT_LE(std::abs(SineTable[i]), 256) << i;
        EXPECT_EQ(SineTable[(128 - i) & 255], SineTable[i]) << i;
        EXPECT_EQ(SineTable[(i + 128) & 255], -SineTable[i]) << i;
        EXPECT_EQ(SineTable[(256 - i) & 255], -SineTable[i]) << i;
        // A rotation keeps a vector's length to within a quarter per cent.
        int squares =
            SineTable[i] * SineTable[i] + SineTable[(i + 64) & 255] * SineTable[(i + 64) & 255];
        EXPECT_LE(std::abs(squares - 65536), 65536 * 0.005) << i;
    }
    EXPECT_EQ(full, (std::vector<int>{62, 63, 64, 65, 66}));
    EXPECT_EQ(negativeFull, (std::vector<int>{190, 191, 192, 193, 194}));
}

TEST(AdvanceAngles, WrapsEveryStepAndRefreshesTheCacheFromTheNewAngles) {
    BuildSineTable();
    struct Case {
        std::array<uint8_t, 3> from;
        std::array<int16_t, 3> step;
        std::array<uint8_t, 3> to;
    } cases[] = {
        {{254, 255, 254}, {3, 1, 2}, {1, 0, 0}},
        {{0, 10, 255}, {-1, -300, 3}, {255, 222, 2}},
        {{0, 128, 1}, {32767, -32768, 256}, {255, 128, 1}},
        {{100, 7, 200}, {0, -7, -201}, {100, 0, 255}},
    };
    for (const Case& c : cases) {
        AngleX = c.from[0], AngleY = c.from[1], AngleZ = c.from[2];
        SinX = CosX = SinY = CosY = SinZ = CosZ = 12345;
        AdvanceAngles(c.step[0], c.step[1], c.step[2]);
        std::array<uint8_t, 3> got = {AngleX, AngleY, AngleZ};
        EXPECT_EQ(got, c.to) << int(c.from[0]) << "," << int(c.from[1]) << "," << int(c.from[2]);
        EXPECT_EQ(SinX, SineTable[c.to[0]]);
        EXPECT_EQ(CosX, SineTable[(c.to[0] + 64) & 255]);
        EXPECT_EQ(SinY, SineTable[c.to[1]]);
        EXPECT_EQ(CosY, SineTable[(c.to[1] + 64) & 255]);
        EXPECT_EQ(SinZ, SineTable[c.to[2]]);
        EXPECT_EQ(CosZ, SineTable[(c.to[2] + 64) & 255]);
    }
    // The first case by value: (1, 0, 0).
    AngleX = 254, AngleY = 255, AngleZ = 254;
    AdvanceAngles(3, 1, 2);
    EXPECT_EQ((std::array<int16_t, 6>{SinX, CosX, SinY, CosY, SinZ, CosZ}),
              (std::array<int16_t, 6>{6, 256, 0, 256, 0, 256}));
}

TEST(AdvanceAngles, TheFrameStepsRepeatAfterExactly256FramesAndKeepAngleZsParity) {
    BuildSineTable();
    for (auto start : {std::array<uint8_t, 3>{0, 0, 0}, {254, 254, 254}, {1, 2, 3}, {77, 140, 9}}) {
        AngleX = start[0], AngleY = start[1], AngleZ = start[2];
        std::set<uint8_t> seenX, seenY, seenZ;
        int period = 0;
        for (int frame = 1; frame <= 256 && !period; ++frame) {
            AdvanceAngles(3, 1, 2);
            seenX.insert(AngleX), seenY.insert(AngleY), seenZ.insert(AngleZ);
            EXPECT_EQ(AngleZ % 2, start[2] % 2);
            if (std::array<uint8_t, 3>{AngleX, AngleY, AngleZ} == start) period = frame;
        }
        EXPECT_EQ(period, 256);
        EXPECT_EQ(seenX.size(), 256u);
        EXPECT_EQ(seenY.size(), 256u);
        EXPECT_EQ(seenZ.size(), 128u);
    }
}

TEST(RotateVertex, TurnsAboutXThenYThenZWithBothNewValuesFromTheOldOnes) {
    BuildSineTable();
    // Quarter turns (sine 256, cosine 0) move coordinates around exactly.
    struct Case {
        std::array<uint8_t, 3> angles;
        std::array<int16_t, 3> in, out;
    } cases[] = {
        {{0, 0, 0}, {-50, 30, 50}, {-50, 30, 50}},
        {{64, 0, 0}, {11, 22, 33}, {11, -33, 22}},
        {{0, 64, 0}, {11, 22, 33}, {-33, 22, 11}},
        {{0, 0, 64}, {11, 22, 33}, {-22, 11, 33}},
        {{64, 64, 64}, {11, 22, 33}, {33, -22, 11}},
        {{128, 128, 128}, {11, 22, 33}, {11, 22, 33}},  // three half turns make no turn
        {{192, 0, 0}, {11, 22, 33}, {11, 33, -22}},
    };
    for (const Case& c : cases) {
        SetAngles(c.angles[0], c.angles[1], c.angles[2]);
        VertexX = c.in[0], VertexY = c.in[1], VertexZ = c.in[2];
        RotateVertex();
        EXPECT_EQ((std::array<int16_t, 3>{VertexX, VertexY, VertexZ}), c.out)
            << int(c.angles[0]) << "," << int(c.angles[1]) << "," << int(c.angles[2]);
    }
}

TEST(RotateVertex, ScalesBackByAnArithmeticShiftOfThe16BitSum) {
    // One step at a time: its sine and cosine are set, the other two steps are the identity.
    struct Case {
        int step;  // 1 about X, 2 about Y, 3 about Z
        int16_t sine, cosine;
        int16_t first, second;  // the pair the step turns: (y, z), (x, z), (x, y)
        int16_t firstOut, secondOut;
    } cases[] = {
        {1, 0, 1, -1, 0, -1, 0},      // -1 >> 8 = -1
        {1, 0, 1, -100, 100, -1, 0},  // rounds toward minus infinity, not toward zero
        {1, 0, 1, -256, 255, -1, 0},     {1, 0, 1, -257, 256, -2, 1},
        {1, 1, 1, -50, 50, -1, 0},        // a difference of -100, shifted once
        {1, 1, 1, 100, -100, 0, 0},       // 200 >> 8, not (100 >> 8) - (-100 >> 8)
        {1, 0, 256, 200, 0, -56, 0},      // 51200 keeps its low 16 bits: -14336
        {1, 256, 256, 127, -127, -2, 0},  // 65024 wraps to -512
        {2, 0, 1, -100, 100, -1, 0},     {2, 0, 256, 200, 0, -56, 0},
        {3, 0, 1, -100, 100, -1, 0},     {3, 256, 256, 127, -127, -2, 0},
    };
    for (const Case& c : cases) {
        SinX = SinY = SinZ = 0;
        CosX = CosY = CosZ = 256;
        int16_t* first = c.step == 1 ? &VertexY : &VertexX;
        int16_t* second = c.step == 3 ? &VertexY : &VertexZ;
        int16_t* other = c.step == 1 ? &VertexX : c.step == 2 ? &VertexY : &VertexZ;
        (c.step == 1 ? SinX : c.step == 2 ? SinY : SinZ) = c.sine;
        (c.step == 1 ? CosX : c.step == 2 ? CosY : CosZ) = c.cosine;
        *first = c.first, *second = c.second, *other = 7;
        RotateVertex();
        EXPECT_EQ(*first, c.firstOut) << "step " << c.step << " of " << c.first << "," << c.second;
        EXPECT_EQ(*second, c.secondOut)
            << "step " << c.step << " of " << c.first << "," << c.second;
        EXPECT_EQ(*other, 7);
    }
}

TEST(CubeModel, SixSquareFacesRoundTheEightCorners) {
    const int planeAxis[6] = {2, 2, 0, 0, 1, 1};
    const int planeValue[6] = {50, -50, -50, 50, -50, 50};
    std::array<int, 8> copies{};
    for (int16_t face = 1; face <= 6; ++face) {
        for (int16_t vertex = 1; vertex <= 4; ++vertex) {
            LoadVertex(CubeModel, face, vertex);
            std::array<int16_t, 3> v = {VertexX, VertexY, VertexZ};
            for (int16_t c : v) EXPECT_EQ(std::abs(c), 50);
            EXPECT_EQ(v[planeAxis[face - 1]], planeValue[face - 1]) << face << "/" << vertex;
            ++copies[(v[0] > 0) * 4 + (v[1] > 0) * 2 + (v[2] > 0)];
            // Consecutive vertices, the last with the first, are the ends of an edge.
            LoadVertex(CubeModel, face, vertex % 4 + 1);
            int differ = (VertexX != v[0]) + (VertexY != v[1]) + (VertexZ != v[2]);
            EXPECT_EQ(differ, 1) << face << "/" << vertex;
        }
    }
    EXPECT_EQ(copies, (std::array<int, 8>{3, 3, 3, 3, 3, 3, 3, 3}));
}

// DrawObject's faces, observed through the pixels FillQuad leaves: the model keeps one face and
// collapses the others to the origin, whose quads lie on one row and change nothing; the surface
// must then equal that face filled from the expected corners with its number as colour.
class DrawObjectFaces : public ::testing::Test {
  protected:
    static constexpr uint16_t Drawn = 0x2000, Expected = 0x3000;
    TestPc t;

    const uint8_t* Surface(uint16_t segment) { return t.pc.memory.At(Memory::Linear(segment, 0)); }

    // Draws one face of the cube (or all with face 0) at the angles and compares.
    void Check(std::array<uint8_t, 3> angles, int onlyFace, const std::vector<Quad>& quads,
               Point centre = {160, 100}) {
        t.Run([&] {
            BuildSineTable();
            CameraZ = -350;
            SetAngles(angles[0], angles[1], angles[2]);
            Model model;
            std::memcpy(model, CubeModel, sizeof model);
            if (onlyFace)
                for (int i = 0; i < ModelSize; ++i)
                    if (i / 12 != onlyFace - 1) model[i] = 0;
            Model before;
            std::memcpy(before, model, sizeof model);
            FillWords(Drawn, 0, 32000);
            FillWords(Expected, 0, 32000);
            DrawObject(model, Drawn, centre.X, centre.Y);
            EXPECT_EQ(std::memcmp(model, before, sizeof model), 0) << "the model was written";
            for (size_t i = 0; i < quads.size(); ++i) {
                const Quad& q = quads[i];
                uint8_t colour = static_cast<uint8_t>(onlyFace ? onlyFace : i + 1);
                FillQuad(q[0].X, q[0].Y, q[1].X, q[1].Y, q[2].X, q[2].Y, q[3].X, q[3].Y, colour,
                         Expected);
            }
        });
        const uint8_t* drawn = Surface(Drawn);
        EXPECT_TRUE(std::any_of(drawn, drawn + 64000, [](uint8_t b) { return b != 0; }));
        EXPECT_EQ(std::memcmp(drawn, Surface(Expected), 64000), 0)
            << "face " << onlyFace << " at " << int(angles[0]) << "," << int(angles[1]) << ","
            << int(angles[2]);
    }
};

TEST_F(DrawObjectFaces, AtTheStartAnglesTheFacesAreTheModelInPerspective) {
    // z = +50 lies at depth 400 (x 256/400), z = -50 at 300: (-50 * 256) / 300 = -42, truncated.
    const std::vector<Quad> faces = {
        {{{128, 68}, {128, 132}, {192, 132}, {192, 68}}},
        {{{118, 58}, {118, 142}, {202, 142}, {202, 58}}},
        {{{118, 58}, {118, 142}, {128, 132}, {128, 68}}},
        {{{202, 58}, {202, 142}, {192, 132}, {192, 68}}},
        {{{192, 68}, {202, 58}, {118, 58}, {128, 68}}},
        {{{192, 132}, {202, 142}, {118, 142}, {128, 132}}},
    };
    for (int face = 1; face <= 6; ++face) Check({0, 0, 0}, face, {faces[face - 1]});
    Check({0, 0, 0}, 0, faces);  // all six at once, each with its own number
    Check({0, 0, 0}, 1, {{{{28, 18}, {28, 82}, {92, 82}, {92, 18}}}}, {60, 50});
}

TEST_F(DrawObjectFaces, TheWidestEdgeOfAllAt1_32_62) {
    Check({1, 32, 62}, 2, {{{{205, 99}, {113, 100}, {125, 151}, {198, 150}}}});
}

// After DrawObject every one of the 72 values of RotatedVertices is its entry loaded and rotated
// on its own, also where an entry takes an earlier equal one's values: for the cube, for a model
// whose entries all differ (none may take another's), and for one where only some still match.
TEST(DrawObject, RotatedVerticesHoldEachEntryRotatedOnItsOwn) {
    Model cube, distinct, some;
    std::memcpy(cube, CubeModel, sizeof cube);
    std::memcpy(distinct, CubeModel, sizeof distinct);
    std::memcpy(some, CubeModel, sizeof some);
    for (int e = 0; e < 24; ++e)
        distinct[e * 3 + 2] = int16_t(distinct[e * 3 + 2] + e);           // z: each entry its own
    for (int e = 8; e < 12; ++e) some[e * 3] = int16_t(some[e * 3] + 3);  // face 3's corners
    const std::pair<const char*, const Model*> models[] = {
        {"the cube", &cube}, {"all entries distinct", &distinct}, {"face 3 moved", &some}};
    const std::array<uint8_t, 3> angles[] = {{0, 0, 0}, {1, 32, 62}, {40, 20, 10}, {200, 97, 133}};
    for (auto [name, model] : models) {
        for (auto a : angles) {
            TestPc t;
            std::array<int16_t, ModelSize> drawn{}, alone{};
            t.Run([&] {
                BuildSineTable();
                CameraZ = -350;
                SetAngles(a[0], a[1], a[2]);
                FillWords(0x2000, 0, 32000);
                DrawObject(*model, 0x2000, 160, 100);
                std::memcpy(drawn.data(), RotatedVertices, sizeof RotatedVertices);
                for (int16_t face = 1; face <= 6; ++face)
                    for (int16_t vertex = 1; vertex <= 4; ++vertex) {
                        LoadVertex(*model, face, vertex);
                        RotateVertex();
                        int at = ((face - 1) * 4 + vertex - 1) * 3;
                        alone[size_t(at)] = VertexX;
                        alone[size_t(at) + 1] = VertexY;
                        alone[size_t(at) + 2] = VertexZ;
                    }
            });
            EXPECT_EQ(drawn, alone)
                << name << " at " << int(a[0]) << "," << int(a[1]) << "," << int(a[2]);
        }
    }
}

// The whole range of the motion: every triple of angles, each of the 24 vertex entries rotated
// through LoadVertex and RotateVertex and projected as the frame projects it.
namespace {

struct Range {
    int Low = 1 << 30, High = -(1 << 30);
    void Add(int v) { Low = std::min(Low, v), High = std::max(High, v); }
    void Add(const Range& r) { Add(r.Low), Add(r.High); }
};

struct Sweep {
    Range RotatedXY, RotatedZ, Depth, Column, Row, EdgeColumns, EdgeRows;
    long UnequalCopies = 0;

    void Add(const Sweep& s) {
        RotatedXY.Add(s.RotatedXY), RotatedZ.Add(s.RotatedZ), Depth.Add(s.Depth);
        Column.Add(s.Column), Row.Add(s.Row);
        EdgeColumns.Add(s.EdgeColumns), EdgeRows.Add(s.EdgeRows);
        UnequalCopies += s.UnequalCopies;
    }
};

// Angle triples with AngleX = firstX, firstX + stepX, ... and the other two every stride.
Sweep SweepAngles(int firstX, int stepX, int stride) {
    int corner[24];  // which of the 8 corners each entry is, by the signs of its coordinates
    for (int e = 0; e < 24; ++e)
        corner[e] = (CubeModel[e * 3] > 0) * 4 + (CubeModel[e * 3 + 1] > 0) * 2 +
                    (CubeModel[e * 3 + 2] > 0);
    Sweep s;
    for (int ax = firstX; ax < 256; ax += stepX) {
        SinX = SineTable[ax], CosX = SineTable[(ax + 64) & 255];
        for (int ay = 0; ay < 256; ay += stride) {
            SinY = SineTable[ay], CosY = SineTable[(ay + 64) & 255];
            for (int az = 0; az < 256; az += stride) {
                SinZ = SineTable[az], CosZ = SineTable[(az + 64) & 255];
                std::array<int16_t, 3> seen[8];
                bool have[8] = {};
                int sx[24], sy[24];
                for (int e = 0; e < 24; ++e) {
                    LoadVertex(CubeModel, int16_t(e / 4 + 1), int16_t(e % 4 + 1));
                    RotateVertex();
                    std::array<int16_t, 3> v = {VertexX, VertexY, VertexZ};
                    if (!have[corner[e]]) seen[corner[e]] = v, have[corner[e]] = true;
                    s.UnequalCopies += seen[corner[e]] != v;
                    s.RotatedXY.Add(v[0]), s.RotatedXY.Add(v[1]), s.RotatedZ.Add(v[2]);
                    int d = v[2] + 350;
                    s.Depth.Add(d);
                    sx[e] = v[0] * 256 / d + 160, sy[e] = v[1] * 256 / d + 100;
                    s.Column.Add(sx[e]), s.Row.Add(sy[e]);
                }
                for (int e = 0; e < 24; ++e) {
                    int next = e / 4 * 4 + (e + 1) % 4;
                    s.EdgeColumns.Add(std::abs(sx[e] - sx[next]));
                    s.EdgeRows.Add(std::abs(sy[e] - sy[next]));
                }
            }
        }
    }
    return s;
}

}  // namespace

TEST(CubeProjection, EveryAngleKeepsToTheValueRanges) {
    // Sanitised or unoptimised builds would take minutes over all 256^3 triples: they take every
    // third angle on each axis instead, and check the bounds without asking that they be reached.
#if defined(__OPTIMIZE__) && !defined(__SANITIZE_ADDRESS__)
    constexpr int Stride = 1;
#else
    constexpr int Stride = 3;
#endif
    BuildSineTable();
    // The rotation works on global variables, so the sweep is shared out among child processes,
    // each with its own copy of them, rather than among threads.
    int workers = std::clamp(int(std::thread::hardware_concurrency()), 1, 16);
    std::vector<std::pair<pid_t, int>> children;
    Sweep all;
    for (int k = 0; k < workers; ++k) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            Sweep part = SweepAngles(k * Stride, workers * Stride, Stride);
            _exit(write(fds[1], &part, sizeof part) == sizeof part ? 0 : 1);
        }
        close(fds[1]);
        children.emplace_back(pid, fds[0]);
    }
    for (auto [pid, fd] : children) {
        Sweep part;
        EXPECT_EQ(read(fd, &part, sizeof part), ssize_t(sizeof part));
        close(fd);
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        all.Add(part);
    }

    EXPECT_EQ(all.UnequalCopies, 0);
    // Over every triple the bounds are exact: each is reached.
    auto within = [&](const char* name, const Range& r, int low, int high) {
        if (Stride == 1) {
            EXPECT_EQ(r.Low, low) << name;
            EXPECT_EQ(r.High, high) << name;
        } else {
            EXPECT_GE(r.Low, low) << name;
            EXPECT_LE(r.High, high) << name;
        }
    };
    within("x and y after the rotation", all.RotatedXY, -89, 88);
    within("z after the rotation", all.RotatedZ, -87, 86);
    within("depth", all.Depth, 263, 436);
    within("column", all.Column, 93, 226);
    within("row", all.Row, 33, 166);
    within("columns spanned by an edge", all.EdgeColumns, 0, 92);
    within("rows spanned by an edge", all.EdgeRows, 0, 92);
}
