// The terminal's cell symbols: what the memo gives is what chafa gives for each cell on its own,
// over the demo's frames, after the colours change and when the memo is full.
#include "frontend/terminal/terminal_symbols.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/support/support.h"

namespace {

constexpr int CellBytes = 64;

// The demo's first frames from fixed start angles, its motion's first round of 256 and some.
const std::vector<Picture>& MotionFrames() {
    static const std::vector<Picture> frames = [] {
        // As the writer has it; a thread pool woken for each small canvas would only add time.
        chafa_set_n_threads(1);
        return ShowDemo(300).frames;
    }();
    return frames;
}

// The cells of a width x height cell picture that differ from the previous frame's (all of
// them without one), 64 palette indices each, sampled as the writer samples them.
std::vector<uint8_t> CellsThatChanged(const Picture* before, const Picture& picture, int width,
                                      int height) {
    std::vector<uint8_t> cells;
    for (int cy = 0; cy < height; ++cy) {
        for (int cx = 0; cx < width; ++cx) {
            bool changed = before == nullptr;
            uint8_t cell[CellBytes];
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 8; ++x) {
                    int at =
                        (cy * 8 + y) * 200 / (height * 8) * 320 + (cx * 8 + x) * 320 / (width * 8);
                    cell[y * 8 + x] = picture.Pixels[size_t(at)];
                    changed = changed || before->Pixels[size_t(at)] != cell[y * 8 + x];
                }
            }
            if (changed) cells.insert(cells.end(), cell, cell + CellBytes);
        }
    }
    return cells;
}

// Converts the cells through `symbols` and checks each against chafa's result for that cell
// alone in a canvas of its own, from a converter that has known no other colours.
void ExpectChafasOwn(CellSymbols& symbols, Colours colours, const std::vector<uint8_t>& cells,
                     const std::array<uint8_t, 768>& dac) {
    CellSymbols alone(colours, 0);
    size_t count = cells.size() / CellBytes;
    std::vector<Cell> out(count);
    symbols.Convert(cells.data(), count, dac, out.data());
    for (size_t i = 0; i < count; ++i) {
        Cell expected;
        alone.Convert(&cells[i * CellBytes], 1, dac, &expected);
        ASSERT_EQ(out[i], expected) << "cell " << i << " of " << count;
    }
}

TEST(TerminalCellSymbols, RememberedCellsAreChafasOwn) {
    const auto& frames = MotionFrames();
    ASSERT_GT(frames.size(), 280u);
    for (Colours colours : {Colours::Indexed256, Colours::Direct, Colours::Indexed16}) {
        SCOPED_TRACE(testing::Message() << "colours " << int(colours));
        CellSymbols symbols(colours);
        uint64_t firstRound = 0;
        for (size_t f = 0; f < frames.size(); ++f) {
            SCOPED_TRACE(testing::Message() << "frame " << f);
            auto cells = CellsThatChanged(f ? &frames[f - 1] : nullptr, frames[f], 40, 15);
            ExpectChafasOwn(symbols, colours, cells, frames[f].Dac);
            if (HasFatalFailure()) return;
            if (f == 255) firstRound = symbols.Misses();
        }
        // The motion's second round is all cells met in the first.
        EXPECT_EQ(symbols.Misses(), firstRound);
        EXPECT_EQ(symbols.Remembered(), symbols.Misses());
    }
}

TEST(TerminalCellSymbols, OtherColoursForgetWhatWasRemembered) {
    const Picture& frame = MotionFrames()[100];
    auto cells = CellsThatChanged(nullptr, frame, 40, 15);
    std::array<uint8_t, 768> inverse;
    for (size_t i = 0; i < inverse.size(); ++i) inverse[i] = uint8_t(63 - frame.Dac[i]);
    // A single colour changed: the one at the centre, on the cube.
    uint8_t centre = frame.Pixels[100 * 320 + 160];
    ASSERT_NE(centre, frame.Pixels[0]);
    std::array<uint8_t, 768> one = frame.Dac;
    one[centre * 3] ^= 0x20;

    CellSymbols symbols(Colours::Indexed256);
    using Dac = const std::array<uint8_t, 768>*;
    for (Dac dac : {Dac(&frame.Dac), Dac(&inverse), Dac(&frame.Dac), Dac(&one)}) {
        ExpectChafasOwn(symbols, Colours::Indexed256, cells, *dac);
        if (HasFatalFailure()) return;
    }
}

TEST(TerminalCellSymbols, StaysWithinItsLimit) {
    const auto& dac = MotionFrames()[0].Dac;
    std::mt19937 random(11);
    CellSymbols symbols(Colours::Indexed256, 100);
    // Calls of 1 to 150 cells, some more than it holds, of 256 kinds so that some repeat.
    for (int call = 0; call < 60; ++call) {
        std::vector<uint8_t> cells(size_t(1 + random() % 150) * CellBytes);
        for (size_t i = 0; i < cells.size(); i += CellBytes) {
            uint8_t a = uint8_t(random() % 16 + 16), b = uint8_t(random() % 16 + 16);
            for (int j = 0; j < CellBytes; ++j) cells[i + size_t(j)] = j < 32 ? a : b;
        }
        ExpectChafasOwn(symbols, Colours::Indexed256, cells, dac);
        if (HasFatalFailure()) return;
        EXPECT_LE(symbols.Remembered(), 100u);
    }
    EXPECT_GT(symbols.Hits(), 0u);
}

}  // namespace
