// cube-frame-features: what CUBE.COM's frame work is made of, counted on the host for any angles,
// so that the heaviest of all 2^24 frames can be found without running them all in DOSBox.
//
//   cube-frame-features fit COSTS X,Y,Z...   fits a weight to each count against the instructions
//                                            that bench/frame-cost.sh measured for those starts
//                                            (COSTS/X,Y,Z.txt), and prints the weights and the
//                                            largest error
//   cube-frame-features sweep WEIGHTS N      the N frames of all 2^24 angle triples that the
//                                            weights make heaviest, with the start whose second
//                                            frame each is (its first clears the whole buffer)
//
// The counts follow the DOS platform's and the filler's paths: the runs and their doublewords and
// leftover bytes, the rows walked for each edge (first marks and comparisons), the reset, and the
// rectangles that the clear and the copy rewrite. The weights are fitted, not assumed; the sweep's
// candidates are then measured in DOSBox (bench/heaviest-frame.sh).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "program/driver/scene.h"
#include "program/geometry/cube.h"

namespace {

// The enumerators index Counts, Names and the list of weights, so all three share this order, and
// weights printed by fit are good for a sweep only while it stays unchanged. Tail1 to Tail3 must
// stay consecutive, because Draw reaches them by arithmetic from Tail1. Features comes last, so
// that its value is the number of counts.
enum Feature {
    Constant,
    Runs,
    Dwords,
    Tail1,
    Tail2,
    Tail3,
    SpanRows,
    SpanLeftover,  // the filler's row loop runs eight rows a pass: the rows left over
    Edges,
    FreshRows,
    FreshLeftover,
    ComparedRows,
    ComparedLeftover,
    LeftMoved,
    RightMoved,
    ResetRows,
    ClearRows,
    ClearDwords,
    CopyRows,
    CopyDwords,
    ScannedRows,
    DrawnMoved,
    Features
};
const char* const Names[Features] = {"constant",
                                     "runs",
                                     "dwords",
                                     "tail1",
                                     "tail2",
                                     "tail3",
                                     "span-rows",
                                     "span-leftover",
                                     "edges",
                                     "fresh-rows",
                                     "fresh-leftover",
                                     "compared-rows",
                                     "compared-leftover",
                                     "left-moved",
                                     "right-moved",
                                     "reset-rows",
                                     "clear-rows",
                                     "clear-dwords",
                                     "copy-rows",
                                     "copy-dwords",
                                     "scanned-rows",
                                     "drawn-moved"};

using Counts = std::array<double, Features>;

// One turn in 256 steps, scaled by 256, so that entry 64 holds 256. main fills it before either
// command runs; after that it is only read, which lets the sweep's threads share it.
int16_t Sine[256];

// Keeps the low 16 bits, as a 16-bit register would: 40000 becomes -25536.
int16_t Wrap(int32_t v) {
    return static_cast<int16_t>(static_cast<uint16_t>(v));
}

// Rotates the pair by an angle whose sine and cosine are scaled by 256; the shift takes the scale
// out again. Each product and the sum wrap to 16 bits: with c = 256 and s = 0, a = 100 stays 100,
// but a = 128 makes 32768, which wraps and comes out as -128. Both results are formed before
// either is stored, since y still needs the old a.
void Turn(int16_t& a, int16_t& b, int16_t s, int16_t c) {
    int16_t x = static_cast<int16_t>(Wrap(Wrap(a * c) - Wrap(b * s)) >> 8);
    int16_t y = static_cast<int16_t>(Wrap(Wrap(a * s) + Wrap(b * c)) >> 8);
    a = x;
    b = y;
}

// What a frame drew: the rows with a run and the columns of all runs.
struct Drawn {
    // The starting values are an empty area that any run narrows at once: the first row with a run
    // becomes both Top and Bottom. Bottom is the last row drawn, while Right is one past the last
    // column.
    int Top = 200, Bottom = -1, Left = 320, Right = 0;
    bool Empty() const { return Bottom < Top || Right <= Left; }
};

struct Area {
    int Top, Bottom, Left, Right;  // Left and Right in doublewords
};

// Widens the columns to whole doublewords, the left side down and the right side up: columns 101
// to 217 (Right = 218) give 25 and 55, which is 30 doublewords.
Area Aligned(const Drawn& d) {
    return {d.Top, d.Bottom, d.Left / 4, (d.Right + 3) / 4};
}

// The faces of the frame at these angles: fills the counts of its drawing and what it drew.
void Draw(uint8_t ax, uint8_t ay, uint8_t az, Counts& n, Drawn& drawn) {
    // The cosine is the sine a quarter turn, 64 entries, further on; the mask takes the index
    // round the end of the table.
    int16_t sx = Sine[ax], cx = Sine[(ax + 64) & 255], sy = Sine[ay], cy = Sine[(ay + 64) & 255];
    int16_t sz = Sine[az], cz = Sine[(az + 64) & 255];
    struct Limits {
        int16_t L, R;
    } table[200];
    // A row of {320, 0} is an empty one: its width is negative, so the run loop below passes over
    // it. The table is kept from face to face, as are the limits of the rows that the last face
    // marked.
    for (auto& row : table) row = {320, 0};
    int markedTop = 200, markedEnd = 0;
    for (int face = 0; face < 6; ++face) {
        int16_t x[4], y[4];
        for (int v = 0; v < 4; ++v) {
            // Four corners to a face and three coordinates to a corner: corner 1 of face 2 starts
            // at element 27.
            const int16_t* m = &CubeModel[(face * 4 + v) * 3];
            int16_t px = m[0], py = m[1], pz = m[2];
            // The three turns work on each other's results, so their order is part of the shape
            // that comes out.
            Turn(py, pz, sx, cx);
            Turn(px, pz, sy, cy);
            Turn(px, py, sz, cz);
            int16_t d = Wrap(pz - SceneCameraZ);
            x[v] = Project(px, d, SceneCentreX);
            y[v] = Project(py, d, SceneCentreY);
        }
        int minY = *std::min_element(y, y + 4), maxY = *std::max_element(y, y + 4);
        int first = std::max(minY, 0), last = std::min(maxY, 199);
        bool reaches = minY != maxY && first <= last;
        // A face that is flat or wholly off the screen gets the empty range 200 to 200, so every
        // row left by the face before it is reset.
        int from = reaches ? first : 200, to = reaches ? last + 1 : 200;
        // Only the old rows that this face will not mark itself need emptying; its own are
        // overwritten by their first mark. After a face on rows 40 to 99, one on rows 60 to 120
        // resets the 20 rows from 40 to 59.
        for (int r = markedTop; r < markedEnd; ++r)
            if (r < from || r >= to) {
                table[r] = {320, 0};
                n[ResetRows] += 1;
            }
        // Neighbouring edges share a corner, so the marked rows stay one unbroken range and two
        // limits are enough to describe it.
        int freshTop = 200, freshEnd = 0;  // rows this face has marked
        for (int e = 0; e < 4; ++e) {
            int xa = x[e], ya = y[e], xb = x[(e + 1) & 3], yb = y[(e + 1) & 3];
            if (ya == yb) continue;
            // Every edge is walked downwards, which keeps the divisor of the slope positive.
            if (ya > yb) std::swap(xa, xb), std::swap(ya, yb);
            // Columns per row, scaled by 256 and cut off towards zero: 10 columns over 4 rows give
            // 2560 / 4 = 640, or 2.5. The scaled difference wraps to 16 bits first, so one of 128
            // columns already turns negative.
            int16_t slope = Wrap(Wrap(int32_t{static_cast<uint16_t>(xb - xa)} << 8) / (yb - ya));
            int f = std::max(ya, 0), l = std::min(yb, 199);
            if (f > l) continue;
            n[Edges] += 1;
            // An edge that starts above the screen is moved on by the rows it skips: from x = 100
            // at row -4 with a slope of 640, row 0 starts at 25600 + 2560 = 28160, column 110.
            uint16_t position = static_cast<uint16_t>(xa * 256 + (f - ya) * slope);
            int fresh = 0, compared = 0;
            for (int r = f; r <= l; ++r) {
                // The position is unsigned, so the column is always 0 to 255; an x of 300 comes
                // out as 44.
                int16_t c = static_cast<int16_t>(position >> 8);
                // The first edge to reach a row sets both limits, leaving it with no width until
                // another edge moves one of them.
                if (r < freshTop || r >= freshEnd) {
                    table[r] = {c, c};
                    ++fresh;
                } else {
                    ++compared;
                    // Left never exceeds right in a marked row, so a column can move one limit at
                    // most; one that equals a limit or lies between them counts as a comparison
                    // alone.
                    if (c < table[r].L) {
                        table[r].L = c;
                        n[LeftMoved] += 1;
                    } else if (c > table[r].R) {
                        table[r].R = c;
                        n[RightMoved] += 1;
                    }
                }
                position = static_cast<uint16_t>(position + slope);
            }
            n[FreshRows] += fresh;
            n[ComparedRows] += compared;
            n[FreshLeftover] += (f < freshTop ? std::min(l + 1, freshTop) - f : 0) % 8 +
                                (l >= freshEnd ? l + 1 - std::max(f, freshEnd) : 0) % 8;
            n[ComparedLeftover] += compared % 8;
            // The limits grow only after the whole edge is walked, because the tests and leftovers
            // above must see the rows marked by earlier edges.
            freshTop = std::min(freshTop, f);
            freshEnd = std::max(freshEnd, l + 1);
        }
        // Handed to the next face, which resets what it does not cover. A face that marked nothing
        // hands over an empty range.
        markedTop = freshTop;
        markedEnd = freshEnd;
        for (int r = first; r <= last; ++r) {
            n[SpanRows] += 1;
            // The right limit is exclusive, so the difference is the run's length.
            int count = table[r].R - table[r].L;
            if (count <= 0) continue;
            n[Runs] += 1;
            n[Dwords] += count / 4;
            // A run of 18 pixels is 4 doublewords and 2 bytes over, which counts under Tail1 + 1,
            // that is Tail2.
            if (count % 4) n[Tail1 + count % 4 - 1] += 1;
            if (r < drawn.Top) drawn.Top = r;
            if (r > drawn.Bottom) drawn.Bottom = r;
            if (table[r].L < drawn.Left) {
                drawn.Left = table[r].L;
                n[DrawnMoved] += 1;
            }
            if (table[r].R > drawn.Right) {
                drawn.Right = table[r].R;
                n[DrawnMoved] += 1;
            }
        }
        if (first <= last) n[SpanLeftover] += (last - first + 1) % 8;
    }
}

// The counts of the frame at the angles, drawn after the one a step before.
Counts Frame(uint8_t ax, uint8_t ay, uint8_t az) {
    // The frame before is drawn again just for its area; its counts are dropped. The result thus
    // depends on nothing but the angles, and frames can be counted in any order and on several
    // threads.
    Counts before{}, n{};
    Drawn previous, current;
    Draw(static_cast<uint8_t>(ax - SceneStepX), static_cast<uint8_t>(ay - SceneStepY),
         static_cast<uint8_t>(az - SceneStepZ), before, previous);
    Draw(ax, ay, az, n, current);
    n[Constant] = 1;
    Area cleared = Aligned(previous), now = Aligned(current);
    // The clear rewrites what the previous frame drew, so its size comes from that frame's area.
    if (!previous.Empty()) {
        n[ClearRows] = cleared.Bottom - cleared.Top + 1;
        n[ClearDwords] = n[ClearRows] * (cleared.Right - cleared.Left);
        // The rows looked at from both ends up to the first with a run: for rows 30 to 169 that is
        // 0 to 30 and 199 down to 169, 31 + 31 = 62.
        n[ScannedRows] += cleared.Top + 1 + 200 - cleared.Bottom;
    }
    Area copied = now;
    // The copy must cover both areas: the new picture, and the old one, which is still on the
    // screen after the buffer has been cleared.
    if (!previous.Empty()) {
        copied = {std::min(now.Top, cleared.Top), std::max(now.Bottom, cleared.Bottom),
                  std::min(now.Left, cleared.Left), std::max(now.Right, cleared.Right)};
    }
    n[CopyRows] = copied.Bottom - copied.Top + 1;
    n[CopyDwords] = n[CopyRows] * (copied.Right - copied.Left);
    n[ScannedRows] += now.Top + 1 + 200 - now.Bottom;
    return n;
}

// Neither the range nor text after the third number is checked; FitCommand takes the angles modulo
// 256.
bool ParseTriple(const char* text, int t[3]) {
    return std::sscanf(text, "%d,%d,%d", &t[0], &t[1], &t[2]) == 3;
}

// Least squares through the normal equations, with a little ridge for counts that never vary.
std::vector<double> Fit(const std::vector<Counts>& rows, const std::vector<double>& costs) {
    // Each row holds one equation, with its right-hand side in the extra last column.
    double a[Features][Features + 1] = {};
    for (size_t k = 0; k < rows.size(); ++k)
        for (int i = 0; i < Features; ++i) {
            for (int j = 0; j < Features; ++j) a[i][j] += rows[k][i] * rows[k][j];
            a[i][Features] += rows[k][i] * costs[k];
        }
    // A count that is zero in every frame would leave a zero pivot to divide by; with this its
    // weight comes out as 0.
    for (int i = 0; i < Features; ++i) a[i][i] += 1e-6;
    // Gauss-Jordan elimination with the largest pivot of the column. Each column is cleared above
    // the pivot as well as below, so no back substitution is needed and one division per row gives
    // the weights.
    for (int c = 0; c < Features; ++c) {
        int pivot = c;
        for (int r = c + 1; r < Features; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        std::swap(a[c], a[pivot]);
        for (int r = 0; r < Features; ++r)
            if (r != c) {
                double f = a[r][c] / a[c][c];
                // Columns before c are already zero in the pivot row. The factor is taken
                // beforehand, since the first step overwrites a[r][c].
                for (int j = c; j <= Features; ++j) a[r][j] -= f * a[c][j];
            }
    }
    std::vector<double> w(Features);
    for (int i = 0; i < Features; ++i) w[i] = a[i][Features] / a[i][i];
    return w;
}

// Each start serves twice, as the angles and as the name of its file of costs. Returns 2 for a
// start that does not parse and 1 for a file that cannot be opened.
int FitCommand(const char* folder, int count, char** starts) {
    std::vector<Counts> rows;
    std::vector<double> costs;
    for (int s = 0; s < count; ++s) {
        int t[3];
        if (!ParseTriple(starts[s], t)) return 2;
        std::string name = std::string(folder) + "/" + starts[s] + ".txt";
        FILE* in = std::fopen(name.c_str(), "r");
        if (!in) {
            std::fprintf(stderr, "cube-frame-features: cannot read %s\n", name.c_str());
            return 1;
        }
        int frame;
        double cost;
        while (std::fscanf(in, "%d %lf", &frame, &cost) == 2) {
            if (frame < 2) continue;  // the first frame clears the whole buffer
            // Frame k is drawn after k advances, so it lies k steps from the start; the casts wrap
            // the angles as the byte-sized originals do.
            rows.push_back(Frame(static_cast<uint8_t>(t[0] + frame * SceneStepX),
                                 static_cast<uint8_t>(t[1] + frame * SceneStepY),
                                 static_cast<uint8_t>(t[2] + frame * SceneStepZ)));
            costs.push_back(cost);
        }
        std::fclose(in);
    }
    std::vector<double> w = Fit(rows, costs);
    double worst = 0;
    for (size_t k = 0; k < rows.size(); ++k) {
        double p = 0;
        for (int i = 0; i < Features; ++i) p += w[i] * rows[k][i];
        // The error is taken over the same frames that the weights were fitted to, so it says
        // nothing of how well they predict others.
        worst = std::max(worst, std::fabs(p - costs[k]));
    }
    // The weights alone go to standard output, in the form that sweep takes as WEIGHTS; the
    // readable report goes to standard error, so the two can be separated.
    for (int i = 0; i < Features; ++i) std::printf("%s%.4f", i ? "," : "", w[i]);
    std::printf("\n");
    std::fprintf(stderr, "fitted %zu frames; largest error %.0f instructions\n", rows.size(),
                 worst);
    for (int i = 0; i < Features; ++i) std::fprintf(stderr, "  %-18s %9.3f\n", Names[i], w[i]);
    return 0;
}

int SweepCommand(const char* weights, int keep) {
    std::vector<double> w;
    // Reads numbers separated by commas; a place where no number can be read ends the command with
    // 2, as does a wrong number of weights.
    for (const char* p = weights; *p;) {
        char* end;
        w.push_back(std::strtod(p, &end));
        if (end == p) return 2;
        p = *end == ',' ? end + 1 : end;
    }
    if (w.size() != Features) return 2;
    struct Candidate {
        double Cost;
        uint32_t Angles;
    };
    // hardware_concurrency may return 0 when it cannot tell, hence the lower limit of one thread.
    unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    // One list per thread, all made before the first thread starts, so no lock is needed.
    std::vector<std::vector<Candidate>> found(threads);
    std::vector<std::thread> pool;
    for (unsigned k = 0; k < threads; ++k)
        pool.emplace_back([&, k] {
            std::vector<Candidate>& best = found[k];
            // Each thread takes every threads-th triple from its own first one, so that together
            // they visit each triple once. The angles are packed with X in the high byte and Z in
            // the low one.
            for (uint32_t a = k; a < (1u << 24); a += threads) {
                Counts n = Frame(static_cast<uint8_t>(a >> 16), static_cast<uint8_t>(a >> 8),
                                 static_cast<uint8_t>(a));
                double p = 0;
                for (int i = 0; i < Features; ++i) p += w[i] * n[i];
                if (best.size() < size_t(keep) || p > best.front().Cost) {
                    // The reversed comparison puts the cheapest kept candidate at the front of the
                    // heap, where one look decides whether a new frame gets in. The list grows to
                    // one more than keep, then the cheapest is dropped.
                    auto less = [](const Candidate& x, const Candidate& y) {
                        return x.Cost > y.Cost;
                    };
                    best.push_back({p, a});
                    std::push_heap(best.begin(), best.end(), less);
                    if (best.size() > size_t(keep)) {
                        std::pop_heap(best.begin(), best.end(), less);
                        best.pop_back();
                    }
                }
            }
        });
    for (std::thread& t : pool) t.join();
    std::vector<Candidate> all;
    for (auto& f : found) all.insert(all.end(), f.begin(), f.end());
    // Any frame among the heaviest overall is also among the heaviest of its thread, so sorting
    // the threads' lists together loses none.
    std::sort(all.begin(), all.end(), [](auto& x, auto& y) { return x.Cost > y.Cost; });
    all.resize(std::min(all.size(), size_t(keep)));
    for (const Candidate& c : all) {
        int x = c.Angles >> 16, y = c.Angles >> 8 & 255, z = c.Angles & 255;
        // Prints the estimate, the frame's angles and the start two steps earlier, which matches
        // FitCommand's numbering of frames. The mask brings negative angles back into the circle:
        // -5 becomes 251.
        std::printf("%.0f %d,%d,%d %d,%d,%d\n", c.Cost, x, y, z, (x - 2 * SceneStepX) & 255,
                    (y - 2 * SceneStepY) & 255, (z - 2 * SceneStepZ) & 255);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before either command, since Draw takes all its sines from this table.
    for (int i = 0; i < 256; ++i)
        Sine[i] = static_cast<int16_t>(std::lround(std::sin(i * (M_PI / 128)) * 256));
    if (argc >= 4 && std::strcmp(argv[1], "fit") == 0)
        return FitCommand(argv[2], argc - 3, argv + 3);
    if (argc == 4 && std::strcmp(argv[1], "sweep") == 0)
        return SweepCommand(argv[2], std::atoi(argv[3]));
    std::fprintf(stderr,
                 "usage: cube-frame-features fit COSTS X,Y,Z...\n"
                 "       cube-frame-features sweep WEIGHTS N\n");
    return 2;
}
