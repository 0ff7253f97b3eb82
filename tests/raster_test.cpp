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

#include "host/memory.h"
#include "raster/quad_fill.h"
#include "tests/support.h"

namespace {

constexpr uint16_t Surface = 0x3000;
// The surface's start as an index into the virtual PC's memory. FillQuad is given the segment,
// while the tests read and write the same bytes through this.
constexpr uint32_t Base = Memory::Linear(Surface, 0);
constexpr uint32_t SurfaceBytes = 64000;
// Canary bytes: a page before the surface, and after it the rest of its segment and a page more.
constexpr uint32_t CanaryFirst = Base - 0x1000, CanaryEnd = Base + 0x10000 + 0x1000;

struct Corner {
    int16_t X, Y;
};
using Corners = std::array<Corner, 4>;
// Corner order is part of a case: the edges join each corner to the next and the last to the
// first, so the same four points in another order can be another shape, as in the bow-tie.
struct Face {
    Corners At;
    uint8_t Colour;
};
struct Span {  // Colour added to the columns [Left, Right) of Row
    int Row, Left, Right;
    uint8_t Colour;
};
// Right is the column after the last one filled, so a row with Left equal to Right was reached by
// an edge but gets no colour. The diamond's top row (20, 20) is one.
struct Limits {  // an EdgeTable row that some edge reached
    int Row;
    int16_t Left, Right;
};
// Value is the whole byte, not an amount added as in Span.
struct Pixel {
    int X, Y;
    uint8_t Value;
};
using Picture = std::vector<uint8_t>;
using Table = std::array<EdgeLimits, EdgeRows>;

void Fill(const Corners& c, uint8_t colour) {
    FillQuad(c[0].X, c[0].Y, c[1].X, c[1].Y, c[2].X, c[2].Y, c[3].X, c[3].Y, colour, Surface);
}

// Both top and bottom are included, but right is not: Block(50, 60, 100, 110, 1) is 11 rows of 10
// pixels, 110 in all.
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

// Overlapping runs are both kept and not merged, because the test adds every run to the expected
// picture in turn.
template <typename T>
std::vector<T> Join(std::vector<T> a, const std::vector<T>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The whole EdgeTable: the rows given, every other row as no edge left it (320, 0).
Table Expected(const std::vector<Limits>& reached) {
    Table table;
    // Left starts beyond the last column and Right at 0, so an untouched row is an empty span and
    // differs from any row in the lists below.
    table.fill({320, 0});
    for (const Limits& l : reached) table[l.Row] = {l.Left, l.Right};
    return table;
}

Table CurrentTable() {
    Table table;
    std::copy(EdgeTable, EdgeTable + EdgeRows, table.begin());
    return table;
}

// Empty when the pictures are equal. The first eight differing pixels are listed and the others
// just counted, so a badly wrong face still gives a readable message. Both pictures must hold
// SurfaceBytes bytes.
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

// Lists every differing row. The test compares the result with "", so equal tables must give an
// empty string.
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
        // The pattern goes over the surface as well, so Clear has to come after this loop.
        for (uint32_t a = CanaryFirst; a < CanaryEnd; ++a) t.pc.memory[a] = Canary(a);
        Clear();
    }
    uint8_t* Bytes() { return t.pc.memory.At(Base); }
    Picture Snapshot() { return Picture(Bytes(), Bytes() + SurfaceBytes); }
    void Clear() { std::memset(Bytes(), 0, SurfaceBytes); }
    // A reference, so that cases can both set and read a pixel. Nothing is checked: x = 320 would
    // be column 0 of the next row.
    uint8_t& At(int x, int y) { return t.pc.memory[Base + y * 320 + x]; }
    bool CanariesIntact() const {
        for (uint32_t a = CanaryFirst; a < CanaryEnd; ++a)
            if ((a < Base || a >= Base + SurfaceBytes) && t.pc.memory[a] != Canary(a)) return false;
        return true;
    }
    // The value depends on the address: neighbours differ by 7 modulo 256, so a block filled with
    // one value, or copied from a byte away, shows up.
    static uint8_t Canary(uint32_t a) { return uint8_t(a * 7 + 0x5A); }
};

// ---------------------------------------------------------------------------------------------
// The cases worked out by hand. Each starts on a surface of zeros (plus Before), draws its faces
// in order and must leave exactly the runs added, nothing else.

struct FillCase {
    // Also the source of the test's name, so names must still differ once punctuation and spaces
    // are dropped.
    const char* Name;
    std::vector<Face> Faces;
    std::vector<Span> Runs;
    // Counted by hand as a check on Runs. A pixel under two faces counts once: the overlapping
    // squares share 6 rows of 5 columns, so 110 + 110 - 30 = 190.
    int Changed;                                    // pixels that end unlike they started
    std::vector<Pixel> Before = {};                 // set before the faces are drawn
    std::vector<Pixel> After = {};                  // values stated outright
    // Left out, the table is not checked; an empty list instead demands that no row was reached,
    // as for the horizontal line.
    std::optional<std::vector<Limits>> Edges = {};  // EdgeTable after the last face
};

const Corners Square = {{{100, 50}, {100, 60}, {110, 60}, {110, 50}}};
const Corners OtherSquare = {{{105, 55}, {105, 65}, {115, 65}, {115, 55}}};
// The sides fall between pixels: from (20,0) to (10,3) the slope is -2560 / 3 = -853 in 1/256
// pixel, so row 1 starts at (5120 - 853) / 256 = 16 and row 2 at 13.
const Corners Diamond = {{{20, 0}, {10, 3}, {20, 6}, {30, 3}}};
const Corners Slanted = {{{100, 40}, {70, 47}, {95, 60}, {130, 52}}};

const std::vector<Span> SquareRuns = Block(50, 60, 100, 110, 1);
const std::vector<Span> OtherSquareRuns = Block(55, 65, 105, 115, 2);
// Row 6 is one pixel: the rightward edge (10,3)-(20,6), slope 853, ends at 19, the leftward one
// (30,3)-(20,6), slope -853, at 20.
const std::vector<Span> DiamondRuns = {{1, 16, 23, 2}, {2, 13, 26, 2}, {3, 10, 30, 2},
                                       {4, 13, 26, 2}, {5, 16, 23, 2}, {6, 19, 20, 2}};
// Row 3 ends at 30 although the upper right edge only gets to 7679 / 256 = 29 there; the lower
// edge starts on the corner itself and widens the row.
const std::vector<Limits> DiamondEdges = {{0, 20, 20}, {1, 16, 23}, {2, 13, 26}, {3, 10, 30},
                                          {4, 13, 26}, {5, 16, 23}, {6, 19, 20}};

// Starts at row 41, since in row 40 both edges stand on column 100 and leave nothing to fill.
// Entry 6 is row 47 with the left corner at 70, entry 11 row 52 with the right corner at 130.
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
    // With top 10, from 50 by -1 and to 50 by 1, k = 1 gives columns 49 and 50 of row 11, and k =
    // 10 gives 40 to 59 of row 20.
    std::vector<Span> runs;
    for (int k = first; k <= last; ++k)
        runs.push_back({top + k, from + k * step, to + k * stepTo, colour});
    return runs;
}

// The first two pixels lie just outside one square each: column 110 is past the first, column 104
// before the second. The shared ones hold 1 + 2 = 3 whichever face is drawn first.
std::vector<Pixel> Overlap() {
    std::vector<Pixel> pixels = {{110, 60, 2}, {104, 60, 1}};
    for (int y = 55; y <= 60; ++y)
        for (int x = 105; x <= 109; ++x) pixels.push_back({x, y, 3});
    return pixels;
}

// Built in the order of definition before the tests run, so the shared corners and run lists must
// stay above this table. In the wrap-around case 250 + 6 becomes 0 and 255 + 6 becomes 5.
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
    {"diamond after another face: the table holds the diamond's rows only",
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

class QuadFillCases : public ::testing::TestWithParam<FillCase> {};

TEST_P(QuadFillCases, AddsExactlyItsRuns) {
    const FillCase& c = GetParam();
    Filler f;
    for (const Pixel& p : c.Before) f.At(p.X, p.Y) = p.Value;
    // The starting picture is kept apart from the expected one, because the count of changed
    // pixels needs it later.
    Picture before = f.Snapshot(), want = before;
    for (const Span& r : c.Runs)
        for (int x = r.Left; x < r.Right; ++x) want[r.Row * 320 + x] += r.Colour;
    // A table entry that a stray EdgeTable write would leave behind must not survive the reset.
    Table table;
    f.t.Run([&] {
        // 7 and 9 form a plausible span, unlike (320, 0), so a row that is not reset fails the
        // comparison in cases that give Edges.
        for (EdgeLimits& row : EdgeTable) row = {7, 9};
        for (const Face& face : c.Faces) Fill(face.At, face.Colour);
        // Copied after the last face, so rows reached just by earlier faces must be back at (320,
        // 0).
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
    // The picture comparison stops at the surface's own bytes; this catches writes before or after
    // them.
    EXPECT_TRUE(f.CanariesIntact());
}

INSTANTIATE_TEST_SUITE_P(, QuadFillCases, ::testing::ValuesIn(FillCases),
                         [](const ::testing::TestParamInfo<FillCase>& info) {
                             std::string name;
                             bool start = true;
                             for (char ch : std::string(info.param.Name)) {
                                 // isalnum and toupper are undefined for negative values, which a
                                 // plain char may hold.
                                 unsigned char u = static_cast<unsigned char>(ch);
                                 if (std::isalnum(u)) name += start ? char(std::toupper(u)) : ch;
                                 // Anything but a letter or digit is dropped and makes the next
                                 // character a capital: "bow-tie" becomes BowTie. GoogleTest does
                                 // not accept spaces or punctuation in these names.
                                 start = !std::isalnum(u);
                             }
                             return name;
                         });

}  // namespace
