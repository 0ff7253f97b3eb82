#include "frontend/terminal/terminal_painter.h"

#include <algorithm>

#include "render/screen.h"

TerminalPainter::TerminalPainter(TerminalOutput& output, ChafaTermInfo* info, TerminalKind kind,
                                 TerminalSize size)
    : output_(output), termInfo_(info), kind_(kind), size_(size) {
    chafa_term_info_ref(termInfo_);
}

TerminalPainter::~TerminalPainter() {
    if (config_) chafa_canvas_config_unref(config_);
    chafa_term_info_unref(termInfo_);
}

void TerminalPainter::Resize(TerminalSize size) {
    size_ = size;
    cells_.Invalidate();
    shownValid_ = false;
    if (alternateScreen_) Send(BlackBackground(kind_.Colour) + "\x1b[2J");
}

void TerminalPainter::Retake(TerminalSize size) {
    size_ = size;
    cells_.Invalidate();
    shownValid_ = false;
    alternateScreen_ = cursorHidden_ = false;
    output_.Record(false, false);
    output_.Retaken();
}

void TerminalPainter::Draw(const Picture& picture, bool textIsOurs) {
    textIsOurs_ = textIsOurs_ || textIsOurs;
    if (picture.Graphics) {
        DrawGraphics(picture);
    } else if (textIsOurs_) {
        DrawText(picture);
    }
}

void TerminalPainter::Send(const std::string& text) {
    output_.Record(alternateScreen_, cursorHidden_);
    if (!output_.Write(text)) {
        // Half a sequence may have gone out: draw everything anew next time.
        cells_.Invalidate();
        shownValid_ = false;
    }
}

void TerminalPainter::DrawGraphics(const Picture& picture) {
    std::string out;
    if (!alternateScreen_) {
        // The alternate screen keeps the user's screen to come back to.
        alternateScreen_ = true;
        cursorHidden_ = true;
        out += "\x1b[?1049h\x1b[?25l" + BlackBackground(kind_.Colour) + "\x1b[2J";
        cells_.Invalidate();
        shownValid_ = false;
    }
    Placement at = Fit();
    bool whole = !shownValid_ || !shown_.Graphics || shown_.Dac != picture.Dac ||
                 at.Width != at_.Width || at.Height != at_.Height;
    at_ = at;
    CellBox box{0, 0, at.Width, at.Height};
    if (!whole)
        box = ChangedCells(shown_.Pixels.data(), picture.Pixels.data(), at.Width, at.Height,
                           changedRows_);
    if (box.Empty() && out.empty()) return;

    if (kind_.PixelMode == CHAFA_PIXEL_MODE_SYMBOLS) {
        if (whole) frame_.assign(size_t(at.Width) * at.Height, Cell{});
        if (!box.Empty()) DrawCells(whole ? nullptr : &shown_, picture, at, box);
        out += cells_.Update(frame_, at, kind_.Colour);
    } else {
        out += DrawImage(picture, at);
    }
    shown_.Graphics = true;
    shown_.Pixels = picture.Pixels;
    shown_.Dac = picture.Dac;
    shownValid_ = true;
    out += "\x1b[0m";
    Send(out);
}

// The picture's place in the terminal as it is now.
Placement TerminalPainter::Fit() const {
    double aspect = size_.CellWidth > 0 ? double(size_.CellHeight) / size_.CellWidth : 2.0;
    return FitPicture(size_.Columns, size_.Rows, aspect);
}

// Symbols for the cells in the box that changed. Each cell is given exactly its own 8 x 8
// pixels, taken nearest from the picture, so that its symbol depends on those alone and is
// remembered by them. The work follows the edges that moved.
void TerminalPainter::DrawCells(const Picture* before, const Picture& picture, const Placement& at,
                                const CellBox& box) {
    constexpr int Dots = 8;  // a symbol cell's pixels each way
    constexpr int W = Picture::Width, H = Picture::Height;
    const int width = at.Width * Dots, height = at.Height * Dots;
    columnOf_.resize(size_t(width));
    for (int x = 0; x < width; ++x) columnOf_[size_t(x)] = uint16_t(x * W / width);
    rowOf_.resize(size_t(height));
    for (int y = 0; y < height; ++y) rowOf_[size_t(y)] = uint16_t(y * H / height);

    // The cells that changed and their pixels.
    changed_.clear();
    indices_.clear();
    for (int cy = box.Top; cy < box.Bottom; ++cy) {
        for (int cx = box.Left; cx < box.Right; ++cx) {
            const uint16_t* columns = &columnOf_[size_t(cx * Dots)];
            const uint16_t* rows = &rowOf_[size_t(cy * Dots)];
            if (before) {
                // The cell's dots are all taken from this rectangle of pixels, and in most
                // cells of the box nothing in it changed. (In a terminal too small for every
                // pixel to be a dot, a change that no dot sees just gives the same symbol.)
                bool changed = false;
                for (int y = rows[0]; y <= rows[Dots - 1] && !changed; ++y) {
                    int from = std::max<int>(changedRows_[y].First, columns[0]);
                    int to = std::min<int>(changedRows_[y].Last, columns[Dots - 1]);
                    const uint8_t* row = &picture.Pixels[size_t(y) * W];
                    const uint8_t* old = &before->Pixels[size_t(y) * W];
                    for (int x = from; x <= to && !changed; ++x) changed = old[x] != row[x];
                }
                if (!changed) continue;
            }
            size_t start = indices_.size();
            indices_.resize(start + Dots * Dots);
            uint8_t* cell = &indices_[start];
            for (int y = 0; y < Dots; ++y) {
                const uint8_t* row = &picture.Pixels[rows[y] * W];
                for (int x = 0; x < Dots; ++x) *cell++ = row[columns[x]];
            }
            changed_.push_back(cy * at.Width + cx);
        }
    }
    if (changed_.empty()) return;
    if (!symbols_) symbols_ = std::make_unique<CellSymbols>(kind_.Colour);
    converted_.resize(changed_.size());
    symbols_->Convert(indices_.data(), changed_.size(), picture.Dac, converted_.data());
    for (size_t i = 0; i < changed_.size(); ++i) frame_[size_t(changed_[i])] = converted_[i];
}

// Sixel and kitty images: the whole picture each time it changes.
std::string TerminalPainter::DrawImage(const Picture& picture, const Placement& at) {
    constexpr int W = Picture::Width, H = Picture::Height;
    rgb_.resize(size_t(W) * H * 3);
    const std::array<uint8_t, 768> colours = ShownPalette(picture.Dac);
    for (size_t i = 0; i < picture.Pixels.size(); ++i)
        for (int c = 0; c < 3; ++c) rgb_[i * 3 + c] = colours[picture.Pixels[i] * 3 + c];
    if (!config_) config_ = NewCanvasConfig(kind_.PixelMode, kind_.Colour);
    chafa_canvas_config_set_geometry(config_, at.Width, at.Height);
    int cellWidth = size_.CellWidth > 0 ? size_.CellWidth : 10;
    int cellHeight = size_.CellHeight > 0 ? size_.CellHeight : 20;
    if (kind_.PixelMode == CHAFA_PIXEL_MODE_KITTY) {
        // The terminal scales the image to its cells: send it near the picture's own size at
        // 4:3.
        cellWidth = (W + at.Width - 1) / at.Width;
        cellHeight = (W * 3 / 4 + at.Height - 1) / at.Height;
    }
    // Sixels are shown pixel for pixel, so the image is as large as its cells.
    chafa_canvas_config_set_cell_geometry(config_, cellWidth, cellHeight);
    ChafaCanvas* canvas = chafa_canvas_new(config_);
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGB8, rgb_.data(), W, H, W * 3);
    std::string out =
        "\x1b[" + std::to_string(at.Row + 1) + ";" + std::to_string(at.Column + 1) + "H";
    // Kitty keeps every image it is sent; let go of the previous frame's.
    std::string sequences;
    if (kind_.PixelMode == CHAFA_PIXEL_MODE_KITTY) sequences = "\x1b_Ga=d,d=A,q=2\x1b\\";
    GString* image = chafa_canvas_print(canvas, termInfo_);
    sequences.append(image->str, image->len);
    out += kind_.Passthrough ? TmuxPassthrough(sequences) : sequences;
    g_string_free(image, TRUE);
    chafa_canvas_unref(canvas);
    return out;
}

void TerminalPainter::DrawText(const Picture& picture) {
    std::string out;
    if (alternateScreen_) {
        // Back to the user's screen, cleared, as the PC's mode set clears its screen.
        out += "\x1b[?1049l\x1b[0m\x1b[2J\x1b[H";
        alternateScreen_ = false;
        shownValid_ = false;
    }
    if (shownValid_ && !shown_.Graphics && shown_.Text == picture.Text &&
        shown_.CursorRow == picture.CursorRow && shown_.CursorColumn == picture.CursorColumn &&
        shown_.CursorVisible == picture.CursorVisible)
        return;
    shown_ = picture;
    shownValid_ = true;
    out += "\x1b[H";
    out += TextScreenOutput(picture, kind_.Colour);
    if (picture.CursorVisible == cursorHidden_) {
        out += picture.CursorVisible ? "\x1b[?25h" : "\x1b[?25l";
        cursorHidden_ = !picture.CursorVisible;
    }
    Send(out);
}
