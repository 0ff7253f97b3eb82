/*
 * Turns pictures into cell positions and escape sequences, handed back as values and strings for
 * the caller to write. For graphics, FitPicture chooses the area, ChangedCells bounds the cells a
 * new frame can alter, and CellScreen::Update emits the cells that differ from the ones it kept
 * from its last call. Text mode goes through TextScreenOutput, which keeps no state: it writes the
 * screen anew on each call and uses relative cursor moves, so the cursor must be at the top-left
 * before its output is sent.
 */
#include "frontend/terminal/terminal_draw.h"

#include <algorithm>
#include <cmath>

#include "virtual_pc/codepage437.h"
#include "virtual_pc/utf8.h"

Placement FitPicture(int columns, int rows, double cellAspect) {
    columns = std::max(columns, 1);
    rows = std::max(rows, 1);
    // The range is tested in the negative so that a NaN also falls back to 2.
    if (!(cellAspect > 0.1 && cellAspect < 10)) cellAspect = 2;
    Placement p;
    // Width over height in cells for 4:3 on screen.
    double ratio = 4.0 / 3.0 * cellAspect;
    // In 80 x 24 cells of aspect 2 the ratio is about 2.67: 24 rows need 64 columns, which fit, so
    // the picture is 64 x 24 at column 8. In 40 x 24 the width is the limit, giving 40 x 15 at row
    // 4.
    if (rows * ratio <= columns) {
        p.Height = rows;
        p.Width = std::clamp(int(std::lround(rows * ratio)), 1, columns);
    } else {
        p.Width = columns;
        p.Height = std::clamp(int(std::lround(columns / ratio)), 1, rows);
    }
    p.Column = (columns - p.Width) / 2;
    p.Row = (rows - p.Height) / 2;
    return p;
}

CellBox ChangedCells(const uint8_t* before, const uint8_t* after, int width, int height,
                     PixelSpan* rows) {
    constexpr int W = Picture::Width, H = Picture::Height;
    int left = W, right = -1, top = H, bottom = -1;
    for (int y = 0; y < H; ++y) {
        PixelSpan span = ChangedSpan(before + y * W, after + y * W);
        // Stored before the skip below, so that rows without a change get their empty span too and
        // nothing stale stays in the caller's array.
        if (rows) rows[y] = span;
        if (span.First > span.Last) continue;
        left = std::min<int>(left, span.First);
        right = std::max<int>(right, span.Last);
        top = std::min(top, y);
        bottom = y;
    }
    CellBox box;
    if (right < 0) return box;
    // A pixel's cells start at its left edge scaled and end past its right edge scaled; one cell
    // more each side covers the rounding of the nearest-pixel sampling.
    box.Left = std::max(0, left * width / W - 1);
    // Right and Bottom are exclusive, so they round up. With 320 pixels over 64 cells, a change in
    // pixel column 10 alone gives Left = 2 - 1 = 1 and Right = (704 + 319) / 320 + 1 = 4, that is
    // cells 1 to 3.
    box.Right = std::min(width, ((right + 1) * width + W - 1) / W + 1);
    box.Top = std::max(0, top * height / H - 1);
    box.Bottom = std::min(height, ((bottom + 1) * height + H - 1) / H + 1);
    return box;
}

namespace {

void AppendNumber(std::string& out, unsigned n) {
    out += std::to_string(n);
}

// Takes cells counted from 0; the sequence wants them from 1, row first.
void MoveTo(std::string& out, int column, int row) {
    out += "\x1b[";
    AppendNumber(out, unsigned(row + 1));
    out += ';';
    AppendNumber(out, unsigned(column + 1));
    out += 'H';
}

void SetColour(std::string& out, uint32_t colour, bool foreground, Colours colours) {
    switch (colours) {
        case Colours::Direct:
            out += foreground ? "\x1b[38;2;" : "\x1b[48;2;";
            AppendNumber(out, (colour >> 16) & 0xFF);
            out += ';';
            AppendNumber(out, (colour >> 8) & 0xFF);
            out += ';';
            AppendNumber(out, colour & 0xFF);
            break;
        case Colours::Indexed256:
            out += foreground ? "\x1b[38;5;" : "\x1b[48;5;";
            AppendNumber(out, colour & 0xFF);
            break;
        case Colours::Indexed16:
            out += "\x1b[";
            // Pens 0-7 give 30-37 or 40-47, and bit 3 moves them to the bright range: pen 12 as
            // foreground is 30 + 4 + 60 = 94. The pen must already be in ANSI order.
            AppendNumber(out, (foreground ? 30 : 40) + (colour & 7) + (colour & 8 ? 60 : 0));
            break;
        case Colours::None:
            return;  // the terminal's own colours stay
    }
    out += 'm';
}

}  // namespace

std::string CellScreen::Update(const std::vector<Cell>& cells, const Placement& at,
                               Colours colours) {
    std::string out;
    size_t count = size_t(at.Width) * size_t(at.Height);
    // Cells are indexed by the placement's size, so a frame of another size is dropped and the
    // kept state stays as it was.
    if (cells.size() != count) return out;
    // Height needs no test of its own, because an equal count and width imply it. Invalidate
    // empties cells_, which makes the counts differ and so forces a whole frame.
    bool whole = cells_.size() != count || at.Column != at_.Column || at.Row != at_.Row ||
                 at.Width != at_.Width;
    // The colours in effect on the terminal are unknown at the start of each update.
    bool knownForeground = false, knownBackground = false;
    uint32_t foreground = 0, background = 0;
    for (int y = 0; y < at.Height; ++y) {
        int cursor = -1;  // column the terminal's cursor is at in this row, -1 if elsewhere
        for (int x = 0; x < at.Width; ++x) {
            size_t i = size_t(y) * at.Width + x;
            const Cell& cell = cells[i];
            if (!whole && cells_[i] == cell) continue;
            if (!whole) cells_[i] = cell;
            // Writing a symbol moves the cursor one column on, so a run needs a single move:
            // changes in columns 3, 4 and 7 move before 3 and 7 only.
            if (cursor != x) MoveTo(out, at.Column + x, at.Row + y);
            char32_t symbol = cell.Symbol ? cell.Symbol : U' ';
            // A space shows only its background: whatever foreground is in effect will do.
            if (symbol != U' ' && (!knownForeground || cell.Foreground != foreground)) {
                SetColour(out, cell.Foreground, true, colours);
                knownForeground = true;
                foreground = cell.Foreground;
            }
            if (!knownBackground || cell.Background != background) {
                SetColour(out, cell.Background, false, colours);
                knownBackground = true;
                background = cell.Background;
            }
            AppendUtf8(out, symbol);
            cursor = x + 1;
        }
    }
    // The kept cells may have had another size, so a whole frame replaces them here and not one by
    // one in the loop.
    if (whole) cells_ = cells;
    at_ = at;
    return out;
}

// Bits 0 and 2 change places while green and brightness stay: 1 becomes 4, 6 becomes 3 and 14
// becomes 11.
int AnsiColour(int vgaColour) {
    return (vgaColour & 8) | (vgaColour & 1) << 2 | (vgaColour & 2) | (vgaColour & 4) >> 2;
}

std::string TextScreenOutput(const Picture& picture, Colours colours) {
    const int columns = std::clamp<int>(picture.Columns, 1, 80);
    const int rows = 25;
    // Each cell is two bytes, the character and then its attribute.
    auto at = [&](int row, int column) { return size_t(row * columns + column) * 2; };
    auto blank = [&](int row, int column) {
        uint8_t c = picture.Text[at(row, column)], attribute = picture.Text[at(row, column) + 1];
        return (c == ' ' || c == 0 || c == 0xFF) && (attribute & 0x70) == 0;
    };
    int cursorRow = std::min<int>(picture.CursorRow, rows - 1);
    int cursorColumn = std::min<int>(picture.CursorColumn, columns - 1);
    int last = -1;  // the last row that shows anything
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            if (!blank(row, column)) last = row;

    std::string out;
    int attribute = -1;
    // The cursor's row is reached even when it is blank, since the moves at the end only go up
    // from the last row written.
    int end = std::max(last, cursorRow);
    int lastWidth = 0;
    for (int row = 0; row <= end; ++row) {
        int width = columns;
        while (width > 0 && blank(row, width - 1)) --width;
        for (int column = 0; column < width; ++column) {
            uint8_t c = picture.Text[at(row, column)], a = picture.Text[at(row, column) + 1];
            if (colours != Colours::None && a != attribute) {
                // Both colours are sent together after a reset. Attribute 0x1E gives 30 + 3 + 60 =
                // 93 for the foreground and 40 + 4 = 44 for the background.
                out += "\x1b[0;";
                AppendNumber(out, unsigned(30 + (AnsiColour(a & 7)) + (a & 8 ? 60 : 0)));
                out += ';';
                AppendNumber(out, unsigned(40 + AnsiColour((a >> 4) & 7)));
                out += 'm';
                attribute = a;
            }
            out += Cp437ToUtf8(c);
        }
        // Reset before the erasing below, which would otherwise fill with the last cell's
        // background on many terminals. The -1 makes the next row send its colours again.
        if (attribute != -1) {
            out += "\x1b[0m";
            attribute = -1;
        }
        // Clear what an earlier screen left beyond the row's end (a full row needs none, and
        // clearing there would take its last cell).
        if (width < columns) out += "\x1b[K";
        lastWidth = width;
        // No line break follows the last row, as it could scroll the screen.
        if (row < end) out += "\r\n";
    }
    // And the rows below, from the end of the last row (again not from a full row's last cell).
    if (lastWidth < columns) out += "\x1b[J";
    out += '\r';
    // Zero moves are left out here and below, because terminals take a count of 0 as 1.
    if (end > cursorRow) {
        out += "\x1b[";
        AppendNumber(out, unsigned(end - cursorRow));
        out += 'A';
    }
    if (cursorColumn > 0) {
        out += "\x1b[";
        AppendNumber(out, unsigned(cursorColumn));
        out += 'C';
    }
    return out;
}
