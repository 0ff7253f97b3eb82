#include "frontend/terminal/terminal_symbols.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <string_view>

#include "render/screen.h"

namespace {
constexpr int Dots = 8;  // a symbol cell's pixels each way
}

ChafaCanvasConfig* NewCanvasConfig(ChafaPixelMode pixelMode, Colours colours) {
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_pixel_mode(config, pixelMode);
    chafa_canvas_config_set_canvas_mode(
        config, colours == Colours::Direct       ? CHAFA_CANVAS_MODE_TRUECOLOR
                : colours == Colours::Indexed256 ? CHAFA_CANVAS_MODE_INDEXED_240
                : colours == Colours::Indexed16  ? CHAFA_CANVAS_MODE_INDEXED_16
                                                 : CHAFA_CANVAS_MODE_FGBG);
    // Without colours a dot is the terminal's foreground or its background, whichever of the two
    // is nearer: with a nearly black foreground to go by, every shade but black is drawn.
    if (colours == Colours::None) chafa_canvas_config_set_fg_color(config, 0x202020);
    // Flat shades: dithering or contrast stretching would only add noise and bytes.
    chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
    chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
    chafa_canvas_config_set_work_factor(config, 0.3f);
    if (pixelMode == CHAFA_PIXEL_MODE_SYMBOLS) {
        ChafaSymbolMap* symbols = chafa_symbol_map_new();
        chafa_symbol_map_add_by_tags(
            symbols, ChafaSymbolTags(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE));
        chafa_symbol_map_remove_by_tags(
            symbols, ChafaSymbolTags(CHAFA_SYMBOL_TAG_WIDE | CHAFA_SYMBOL_TAG_BAD));
        chafa_canvas_config_set_symbol_map(config, symbols);
        chafa_symbol_map_unref(symbols);
    }
    return config;
}

// The settings never change for the memo's lifetime: a terminal that takes other colours gets
// another CellSymbols.
CellSymbols::CellSymbols(Colours colours, size_t limit)
    : config_(NewCanvasConfig(CHAFA_PIXEL_MODE_SYMBOLS, colours)),
      raw_(colours != Colours::Direct),
      limit_(limit) {
    if (limit_ > 0) slots_.resize(std::bit_ceil(limit_ * 2));
}

CellSymbols::~CellSymbols() {
    chafa_canvas_config_unref(config_);
}

void CellSymbols::Forget() {
    std::fill(slots_.begin(), slots_.end(), Slot{});
    entries_.clear();
}

void CellSymbols::Convert(const uint8_t* indices, size_t count, const std::array<uint8_t, 768>& dac,
                          Cell* out) {
    if (!haveDac_ || dac != dac_) {
        Forget();
        dac_ = dac;
        haveDac_ = true;
        palette_ = ShownPalette(dac);
    }
    // Room for all of this call's cells, so that none is forgotten before its result is in.
    if (entries_.size() + count > limit_) Forget();
    const bool remember = count <= limit_;

    toChafa_.clear();
    toChafaEntries_.clear();
    repeats_.clear();
    if (!remember) {
        for (size_t i = 0; i < count; ++i) toChafa_.push_back(i);
    } else {
        // The table is far larger than the cache and visited at random: ask for all of this
        // call's places first, then for the entries they hold, so that the fetches overlap
        // instead of following each other.
        const size_t mask = slots_.size() - 1;
        hashes_.resize(count);
        for (size_t i = 0; i < count; ++i) {
            hashes_[i] = std::hash<std::string_view>()(
                std::string_view(reinterpret_cast<const char*>(indices + i * KeySize), KeySize));
            __builtin_prefetch(&slots_[hashes_[i] & mask]);
        }
        for (size_t i = 0; i < count; ++i)
            if (uint32_t entry = slots_[hashes_[i] & mask].Entry)
                __builtin_prefetch(&entries_[entry - 1]);
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* key = indices + i * KeySize;
            const uint32_t check = uint32_t(hashes_[i] >> 32);
            size_t at = hashes_[i] & mask;
            while (slots_[at].Entry != 0 &&
                   (slots_[at].Check != check ||
                    std::memcmp(entries_[slots_[at].Entry - 1].Key, key, KeySize) != 0))
                at = (at + 1) & mask;
            if (slots_[at].Entry == 0) {
                Entry& entry = entries_.emplace_back();
                std::memcpy(entry.Key, key, KeySize);
                entry.Converted = false;
                slots_[at] = Slot{uint32_t(entries_.size()), check};
                toChafa_.push_back(i);
                toChafaEntries_.push_back(uint32_t(entries_.size() - 1));
                continue;
            }
            const Entry& entry = entries_[slots_[at].Entry - 1];
            ++hits_;
            if (entry.Converted) {
                out[i] = entry.Value;
            } else {
                // The same cell again in this call: it is on its way through chafa already.
                repeats_.emplace_back(i, slots_[at].Entry - 1);
            }
        }
    }
    misses_ += toChafa_.size();
    if (toChafa_.empty()) return;

    ConvertWithChafa(indices, out);
    for (size_t j = 0; j < toChafaEntries_.size(); ++j) {
        entries_[toChafaEntries_[j]].Value = out[toChafa_[j]];
        entries_[toChafaEntries_[j]].Converted = true;
    }
    for (auto [i, entry] : repeats_) out[i] = entries_[entry].Value;
}

// The cells to convert side by side, up to 64 to a row, in one canvas.
void CellSymbols::ConvertWithChafa(const uint8_t* indices, Cell* out) {
    const int count = int(toChafa_.size());
    const int across = std::min(count, 64), down = (count + across - 1) / across;
    const size_t stride = size_t(across) * Dots * 3;
    rgb_.assign(stride * size_t(down) * Dots, 0);
    for (int i = 0; i < count; ++i) {
        const uint8_t* cell = indices + toChafa_[size_t(i)] * Dots * Dots;
        uint8_t* slot = &rgb_[size_t(i / across) * Dots * stride + size_t(i % across) * Dots * 3];
        for (int y = 0; y < Dots; ++y) {
            uint8_t* row = slot + size_t(y) * stride;
            for (int x = 0; x < Dots; ++x, row += 3) std::memcpy(row, &palette_[*cell++ * 3], 3);
        }
    }
    chafa_canvas_config_set_geometry(config_, across, down);
    ChafaCanvas* canvas = chafa_canvas_new(config_);
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGB8, rgb_.data(), across * Dots, down * Dots,
                                 int(stride));
    for (int i = 0; i < count; ++i) {
        Cell& cell = out[toChafa_[size_t(i)]];
        int x = i % across, y = i / across;
        cell.Symbol = chafa_canvas_get_char_at(canvas, x, y);
        gint fg = 0, bg = 0;
        if (raw_) {
            chafa_canvas_get_raw_colors_at(canvas, x, y, &fg, &bg);
        } else {
            chafa_canvas_get_colors_at(canvas, x, y, &fg, &bg);
        }
        cell.Background = uint32_t(bg < 0 ? 0 : bg) & 0xFFFFFF;
        // Chafa leaves a space's foreground as whatever came before it in the canvas.
        cell.Foreground =
            cell.Symbol == U' ' ? cell.Background : uint32_t(fg < 0 ? 0 : fg) & 0xFFFFFF;
    }
    chafa_canvas_unref(canvas);
}
