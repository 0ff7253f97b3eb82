// The quad filler: the exact runs a face adds its colour to, EdgeTable after a face, and random
// faces in and out of the limits that stay within the surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "program/raster/quad_fill.h"
#include "tests/support/quad_limits.h"
#include "tests/support/support.h"
#include "virtual_pc/memory.h"

namespace {

constexpr uint16_t Surface = 0x3000;
constexpr uint32_t Base = Memory::Linear(Surface, 0);
constexpr uint32_t SurfaceBytes = 64000;
// Canary bytes: a page before the surface, and after it the rest of its segment and a page more.
constexpr uint32_t CanaryFirst = Base - 0x1000, CanaryEnd = Base + 0x10000 + 0x1000;

struct Face {
    Corners At;
    uint8_t Colour;
};
struct Span {  // Colour added to the columns [Left, Right) of Row
    int Row, Left, Right;
    uint8_t Colour;
};
struct Limits {  // an EdgeTable row that some edge reached
    int Row;
    int16_t Left, Right;
};
struct Pixel {
    int X, Y;
    uint8_t Value;
};
using Picture = std::vector<uint8_t>;
using Table = std::array<EdgeLimits, EdgeRows>;

void Fill(const Corners& c, uint8_t colour) {
    FillQuad(c[0].X, c[0].Y, c[1].X, c[1].Y, c[2].X, c[2].Y, c[3].X, c[3].Y, colour, Surface);
}

std::vector<Span> Block(int top, int bottom, int left, int right, uint8_t colour) {
    std::vector<Span> runs;
    for (int row = top; row <= bottom; ++row) runs.push_back({row, left, right, colour});
    return runs;
}

std::vector<Limits> Rows(int top, int bottom, int16_t left, int16_t right) {
    std::vector<Limits> rows;
    for (int row = top; row <= bottom; ++row) rows.push_back({row, left, right});
    return rows;
}

template <typename T>
std::vector<T> Join(std::vector<T> a, const std::vector<T>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The whole EdgeTable: the rows given, and every other row as no edge reached it, (320, 0).
Table Expected(const std::vector<Limits>& reached) {
    Table table;
    table.fill({320, 0});
    for (const Limits& l : reached) table[l.Row] = {l.Left, l.Right};
    return table;
}

Table CurrentTable() {
    Table table;
    std::copy(EdgeTable, EdgeTable + EdgeRows, table.begin());
    return table;
}

std::string Differences(const Picture& got, const Picture& want) {
    std::ostringstream out;
    int total = 0;
    for (uint32_t i = 0; i < SurfaceBytes; ++i) {
        if (got[i] == want[i]) continue;
        if (++total <= 8)
            out << " (" << i % 320 << "," << i / 320 << ")=" << int(got[i]) << " not "
                << int(want[i]);
    }
    if (total > 8) out << " and " << total - 8 << " more";
    return out.str();
}

std::string Differences(const Table& got, const Table& want) {
    std::ostringstream out;
    for (int row = 0; row < EdgeRows; ++row)
        if (got[row].Left != want[row].Left || got[row].Right != want[row].Right)
            out << " row " << row << " (" << got[row].Left << "," << got[row].Right << ") not ("
                << want[row].Left << "," << want[row].Right << ")";
    return out.str();
}

// A virtual PC with the surface at segment 3000h and canary bytes around it.
struct Filler {
    TestPc t;

    Filler() {
        for (uint32_t a = CanaryFirst; a < CanaryEnd; ++a) t.pc.memory[a] = Canary(a);
        Clear();
    }
    uint8_t* Bytes() { return t.pc.memory.At(Base); }
    Picture Snapshot() { return Picture(Bytes(), Bytes() + SurfaceBytes); }
    void Clear() { std::memset(Bytes(), 0, SurfaceBytes); }
    uint8_t& At(int x, int y) { return t.pc.memory[Base + y * 320 + x]; }
    bool CanariesIntact() const {
        for (uint32_t a = CanaryFirst; a < Base; ++a)
            if (t.pc.memory[a] != Canary(a)) return false;
        for (uint32_t a = Base + SurfaceBytes; a < CanaryEnd; ++a)
            if (t.pc.memory[a] != Canary(a)) return false;
        return true;
    }
    static uint8_t Canary(uint32_t a) { return uint8_t(a * 7 + 0x5A); }
};

// ---------------------------------------------------------------------------------------------
// The cases worked out by hand. Each starts on a surface of zeros (plus Before), draws its faces
// in order and must leave exactly the runs added, nothing else.

struct FillCase {
    const char* Name;
    std::vector<Face> Faces;
    std::vector<Span> Runs;
    int Changed;                                    // pixels that end unlike they started
    std::vector<Pixel> Before = {};                 // set before the faces are drawn
    std::vector<Pixel> After = {};                  // values stated outright
    std::optional<std::vector<Limits>> Edges = {};  // EdgeTable after the last face
};

const Corners Square = {{{100, 50}, {100, 60}, {110, 60}, {110, 50}}};
const Corners OtherSquare = {{{105, 55}, {105, 65}, {115, 65}, {115, 55}}};
const Corners Diamond = {{{20, 0}, {10, 3}, {20, 6}, {30, 3}}};
const Corners Slanted = {{{100, 40}, {70, 47}, {95, 60}, {130, 52}}};

const std::vector<Span> SquareRuns = Block(50, 60, 100, 110, 1);
const std::vector<Span> OtherSquareRuns = Block(55, 65, 105, 115, 2);
// Row 6 is one pixel: the rightward edge (10,3)-(20,6), slope 853, ends at 19, the leftward one
// (30,3)-(20,6), slope -853, at 20.
const std::vector<Span> DiamondRuns = {{1, 16, 23, 2}, {2, 13, 26, 2}, {3, 10, 30, 2},
                                       {4, 13, 26, 2}, {5, 16, 23, 2}, {6, 19, 20, 2}};
const std::vector<Limits> DiamondEdges = {{0, 20, 20}, {1, 16, 23}, {2, 13, 26}, {3, 10, 30},
                                          {4, 13, 26}, {5, 16, 23}, {6, 19, 20}};

std::vector<Span> SlantedRuns() {
    const int spans[20][2] = {{95, 102}, {91, 105}, {87, 107}, {82, 110}, {78, 112},
                              {74, 115}, {70, 117}, {71, 120}, {73, 122}, {75, 125},
                              {77, 127}, {79, 130}, {81, 125}, {83, 121}, {85, 116},
                              {87, 112}, {89, 108}, {91, 103}, {93, 99},  {94, 95}};
    std::vector<Span> runs;
    for (int k = 0; k < 20; ++k) runs.push_back({41 + k, spans[k][0], spans[k][1], 3});
    return runs;
}

// Row k gets [from + k * step, to + k * stepTo) for k in first..last, shifted down by top.
std::vector<Span> Wedge(int top, int first, int last, int from, int step, int to, int stepTo,
                        uint8_t colour) {
    std::vector<Span> runs;
    for (int k = first; k <= last; ++k)
        runs.push_back({top + k, from + k * step, to + k * stepTo, colour});
    return runs;
}

std::vector<Pixel> Overlap() {
    std::vector<Pixel> pixels = {{110, 60, 2}, {104, 60, 1}};
    for (int y = 55; y <= 60; ++y)
        for (int x = 105; x <= 109; ++x) pixels.push_back({x, y, 3});
    return pixels;
}

const FillCase FillCases[] = {
    {"square: bottom row in, right column out",
     {{Square, 1}},
     SquareRuns,
     110,
     {},
     {{110, 55, 0}, {100, 61, 0}, {109, 60, 1}},
     Rows(50, 60, 100, 110)},
    {"diamond", {{Diamond, 2}}, DiamondRuns, 61, {}, {}, DiamondEdges},
    {"diamond reversed, from another corner",
     {{{{{30, 3}, {20, 6}, {10, 3}, {20, 0}}}, 2}},
     DiamondRuns,
     61,
     {},
     {},
     DiamondEdges},
    {"diamond from another corner",
     {{{{{10, 3}, {20, 6}, {30, 3}, {20, 0}}}, 2}},
     DiamondRuns,
     61,
     {},
     {},
     DiamondEdges},
    {"diamond after another face: the table holds the diamond alone",
     {{Slanted, 3}, {Diamond, 2}},
     Join(SlantedRuns(), DiamondRuns),
     616 + 61,
     {},
     {},
     DiamondEdges},
    {"slanted face", {{Slanted, 3}}, SlantedRuns(), 616},
    {"triangle with a repeated corner",
     {{{{{50, 10}, {40, 20}, {60, 20}, {60, 20}}}, 4}},
     Wedge(10, 1, 10, 50, -1, 50, 1, 4),
     110},
    {"rightward edge with an exact slope ends on its corner",
     {{{{{0, 0}, {8, 4}, {0, 4}, {0, 0}}}, 1}},
     Wedge(0, 1, 4, 0, 0, 0, 2, 1),
     20},
    {"vertical line",
     {{{{{100, 50}, {100, 60}, {100, 60}, {100, 50}}}, 1}},
     {},
     0,
     {},
     {},
     Rows(50, 60, 100, 100)},
    {"horizontal line",
     {{{{{100, 50}, {120, 50}, {130, 50}, {90, 50}}}, 1}},
     {},
     0,
     {},
     {},
     std::vector<Limits>{}},
    {"single point",
     {{{{{70, 70}, {70, 70}, {70, 70}, {70, 70}}}, 1}},
     {},
     0,
     {},
     {},
     std::vector<Limits>{}},
    {"dart: the notch above the inner corner is filled",
     {{{{{0, 0}, {10, 5}, {20, 0}, {10, 10}}}, 5}},
     Wedge(0, 0, 9, 0, 1, 20, -1, 5),
     110},
    {"bow-tie", {{{{{0, 0}, {20, 10}, {20, 0}, {0, 10}}}, 1}}, Block(0, 10, 0, 20, 1), 220},
    {"overlap",
     {{Square, 1}, {OtherSquare, 2}},
     Join(SquareRuns, OtherSquareRuns),
     190,
     {},
     Overlap()},
    {"overlap in the other order",
     {{OtherSquare, 2}, {Square, 1}},
     Join(SquareRuns, OtherSquareRuns),
     190,
     {},
     Overlap()},
    {"wrap-around modulo 256",
     {{{{{100, 50}, {100, 51}, {102, 51}, {102, 50}}}, 6}},
     Block(50, 51, 100, 102, 6),
     4,
     {{100, 50, 250}, {101, 50, 255}},
     {{100, 50, 0}, {101, 50, 5}, {100, 51, 6}}},
};

// Named in test listings by its name alone.
void PrintTo(const FillCase& c, std::ostream* out) {
    *out << c.Name;
}

class QuadFillCases : public ::testing::TestWithParam<FillCase> {};

TEST_P(QuadFillCases, AddsExactlyItsRuns) {
    const FillCase& c = GetParam();
    Filler f;
    for (const Pixel& p : c.Before) f.At(p.X, p.Y) = p.Value;
    Picture before = f.Snapshot(), want = before;
    for (const Span& r : c.Runs)
        for (int x = r.Left; x < r.Right; ++x) want[r.Row * 320 + x] += r.Colour;
    // A face over every row of the table first: what it leaves must not reach the case's faces,
    // and the rows they do not reach must be (320, 0) again.
    Table table;
    f.t.Run([&] {
        Fill({{{7, 0}, {7, 199}, {9, 199}, {9, 0}}}, 0);
        for (const Face& face : c.Faces) Fill(face.At, face.Colour);
        table = CurrentTable();
    });
    Picture got = f.Snapshot();
    EXPECT_EQ(got, want) << Differences(got, want);
    int changed = 0;
    for (uint32_t i = 0; i < SurfaceBytes; ++i) changed += got[i] != before[i];
    EXPECT_EQ(changed, c.Changed);
    for (const Pixel& p : c.After)
        EXPECT_EQ(int(f.At(p.X, p.Y)), int(p.Value)) << "(" << p.X << "," << p.Y << ")";
    if (c.Edges) {
        Table want = Expected(*c.Edges);
        EXPECT_EQ(Differences(table, want), "");
    }
    EXPECT_TRUE(f.CanariesIntact());
}

INSTANTIATE_TEST_SUITE_P(, QuadFillCases, ::testing::ValuesIn(FillCases),
                         [](const ::testing::TestParamInfo<FillCase>& info) {
                             std::string name;
                             bool start = true;
                             for (char ch : std::string(info.param.Name)) {
                                 unsigned char u = static_cast<unsigned char>(ch);
                                 if (std::isalnum(u)) name += start ? char(std::toupper(u)) : ch;
                                 start = !std::isalnum(u);
                             }
                             return name;
                         });

// ---------------------------------------------------------------------------------------------
// Random faces, from fixed seeds.

int Uniform(std::mt19937& rng, int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(rng);
}

// Faces of every size, with shared rows and repeated corners now and then.
Corners InsideFace(std::mt19937& rng) {
    static constexpr int Radii[] = {1, 4, 20, 60, 128};
    for (;;) {
        int r = Radii[Uniform(rng, 0, 4)];
        int cx = Uniform(rng, 0, 255), cy = Uniform(rng, 0, 199);
        Corners c;
        for (int i = 0; i < 4; ++i) {
            c[i] = {int16_t(std::clamp(cx + Uniform(rng, -r, r), 0, 255)),
                    int16_t(std::clamp(cy + Uniform(rng, -r, r), 0, 199))};
            int twist = i > 0 ? Uniform(rng, 0, 7) : 7;
            if (twist == 0) c[i] = c[i - 1];
            if (twist == 1) c[i].Y = c[i - 1].Y;
        }
        if (InsideLimits(c)) return c;
    }
}

// Anything a 16-bit coordinate can hold, weighted toward the screen and the values at its limits.
int16_t AnyCoordinate(std::mt19937& rng, bool row) {
    static constexpr int16_t Edges[] = {-32768, -32767, -129, -128, -1,  0,   1,   127,  128,
                                        199,    200,    254,  255,  256, 319, 320, 32767};
    switch (Uniform(rng, 0, 3)) {
        case 0:
            return int16_t(rng());
        case 1:
            return int16_t(Uniform(rng, -400, 700));
        case 2:
            return int16_t(Uniform(rng, 0, row ? 199 : 255));
        default:
            return Edges[Uniform(rng, 0, std::size(Edges) - 1)];
    }
}

Corners AnyFace(std::mt19937& rng) {
    Corners c;
    for (Corner& corner : c) corner = {AnyCoordinate(rng, false), AnyCoordinate(rng, true)};
    return c;
}

std::string Describe(const Corners& c) {
    std::ostringstream out;
    for (const Corner& corner : c) out << " (" << corner.X << "," << corner.Y << ")";
    return out.str();
}

// Within the limits a face is its four edges, whatever corner it starts at and whichever way it
// goes round.
TEST(QuadFillProperties, InsideTheLimitsCornerOrderAndStartDoNotMatter) {
    std::mt19937 rng(20261222);
    Filler f;
    f.t.Run([&] {
        for (int n = 0; n < 400; ++n) {
            Corners c = InsideFace(rng);
            uint8_t colour = uint8_t(Uniform(rng, 1, 255));
            Picture first;
            Table firstTable;
            for (int start = 0; start < 4; ++start)
                for (int step : {1, 3}) {
                    Corners order;
                    for (int i = 0; i < 4; ++i) order[i] = c[(start + step * i) % 4];
                    f.Clear();
                    Fill(order, colour);
                    if (first.empty()) {
                        first = f.Snapshot();
                        firstTable = CurrentTable();
                        continue;
                    }
                    Picture got = f.Snapshot();
                    ASSERT_EQ(got, first) << Describe(order) << " against" << Describe(c) << ":"
                                          << Differences(got, first);
                    ASSERT_EQ(Differences(CurrentTable(), firstTable), "") << Describe(order);
                }
        }
    });
    EXPECT_TRUE(f.CanariesIntact());
}

// Out of the limits too, only the surface's bytes and EdgeTable's rows change, and every row of
// the table either was not reached or holds columns 0..255 in order. (A write past EdgeTable's
// ends is caught by the sanitizer build.)
TEST(QuadFillProperties, AnyFaceStaysWithinTheSurfaceAndTheTable) {
    std::mt19937 rng(1993);
    Filler f;
    f.t.Run([&] {
        for (int n = 0; n < 4000; ++n) {
            Corners c = AnyFace(rng);
            Fill(c, uint8_t(rng()));
            ASSERT_TRUE(f.CanariesIntact()) << Describe(c);
            for (int row = 0; row < EdgeRows; ++row) {
                EdgeLimits l = EdgeTable[row];
                bool untouched = l.Left == 320 && l.Right == 0;
                ASSERT_TRUE(untouched || (0 <= l.Left && l.Left <= l.Right && l.Right <= 255))
                    << Describe(c) << " row " << row << ": " << l.Left << "," << l.Right;
            }
        }
    });
}

// A face cut by the top or the bottom of the surface is drawn as the same face moved inside it
// would be, minus the rows that fall outside: the edges are stepped through the rows skipped.
TEST(QuadFillProperties, AFaceCutByTheTopOrBottomIsTheSameFaceMovedAndCut) {
    std::mt19937 rng(386);
    Filler f;
    f.t.Run([&] {
        for (int n = 0; n < 1000; ++n) {
            Corners inside = n % 2 ? InsideFace(rng) : AnyFace(rng);
            for (Corner& corner : inside) corner.Y = int16_t(Uniform(rng, 0, 199));
            auto [low, high] = std::minmax({inside[0].Y, inside[1].Y, inside[2].Y, inside[3].Y});
            int shift = n % 4 == 3 ? Uniform(rng, -32768 - low, 32767 - high)
                                   : Uniform(rng, -high - 1, 200 - low);
            Corners moved = inside;
            for (Corner& corner : moved) corner.Y = int16_t(corner.Y + shift);
            uint8_t colour = uint8_t(Uniform(rng, 1, 255));

            f.Clear();
            Fill(inside, colour);
            Picture whole = f.Snapshot();
            Table wholeTable = CurrentTable();
            f.Clear();
            Fill(moved, colour);
            Picture got = f.Snapshot();
            Picture want(SurfaceBytes, 0);
            Table wantTable;
            for (int row = 0; row < EdgeRows; ++row) {
                int from = row - shift;
                bool kept = from >= 0 && from < EdgeRows;
                if (kept) std::copy_n(whole.begin() + from * 320, 320, want.begin() + row * 320);
                wantTable[row] = kept ? wholeTable[from] : EdgeLimits{320, 0};
            }
            ASSERT_EQ(got, want) << Describe(moved) << ":" << Differences(got, want);
            ASSERT_EQ(Differences(CurrentTable(), wantTable), "") << Describe(moved);
        }
    });
    EXPECT_TRUE(f.CanariesIntact());
}

}  // namespace
