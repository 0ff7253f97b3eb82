// The block symbol and colours of each 8 x 8 cell of the picture, by chafa, remembered.
//
// A cell comes out of chafa the same wherever it is put (but for a space's foreground, which
// nothing shows), so its result depends only on its 64 palette indices, the colour table and the
// canvas settings. The cube's motion repeats every 256
// frames, so after the first round nearly every cell that changes has been converted before: only
// the cells not met yet go to chafa.
#pragma once

#include <chafa.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "frontend/terminal/terminal_draw.h"

class CellSymbols {
  public:
    // A whole round of the cube at 160 x 50 is some 12,000 cells; about 6 MB when full.
    static constexpr size_t DefaultLimit = 1 << 16;

    // Symbols for a terminal that takes these colours, remembering at most `limit` cells (0: none,
    // every cell goes to chafa).
    explicit CellSymbols(Colours colours, size_t limit = DefaultLimit);
    ~CellSymbols();
    CellSymbols(const CellSymbols&) = delete;
    CellSymbols& operator=(const CellSymbols&) = delete;

    // out[i] for the i-th of `count` cells, each 64 palette indices row by row from
    // indices + 64 * i, in the colours of `dac` (six bits a component). A space's foreground,
    // which nothing shows, is its background.
    void Convert(const uint8_t* indices, size_t count, const std::array<uint8_t, 768>& dac,
                 Cell* out);

    size_t Remembered() const { return entries_.size(); }
    uint64_t Hits() const { return hits_; }      // cells that needed no chafa
    uint64_t Misses() const { return misses_; }  // cells that went to chafa

  private:
    static constexpr size_t KeySize = 64;
    struct Entry {
        uint8_t Key[KeySize];
        Cell Value;
        bool Converted;  // false while its conversion is still under way
    };
    // A place in the table: the entry (from 1; 0 when free) and more of its key's hash, which
    // settles most comparisons without looking at the entry.
    struct Slot {
        uint32_t Entry = 0;
        uint32_t Check = 0;
    };

    void Forget();
    void ConvertWithChafa(const uint8_t* indices, Cell* out);

    ChafaCanvasConfig* config_ = nullptr;
    bool raw_ = false;  // indexed colours: chafa's pen numbers, not its RGB
    size_t limit_;
    std::array<uint8_t, 768> dac_{};
    bool haveDac_ = false;
    std::array<uint8_t, 768> palette_{};  // the colours as shown
    // Open addressing, at most half full, the entries in the order they were met.
    std::vector<Slot> slots_;
    std::vector<Entry> entries_;
    uint64_t hits_ = 0, misses_ = 0;
    // One call's work: the keys' hashes, the cells that go to chafa with their entries, and the
    // cells that repeat one of them (cell, entry).
    std::vector<uint64_t> hashes_;
    std::vector<size_t> toChafa_;
    std::vector<uint32_t> toChafaEntries_;
    std::vector<std::pair<size_t, uint32_t>> repeats_;
    std::vector<uint8_t> rgb_;
};

// The canvas settings for pictures in this pixel mode and these colours.
ChafaCanvasConfig* NewCanvasConfig(ChafaPixelMode pixelMode, Colours colours);
