// What the terminal front end writes, worked out without a terminal: where the picture goes, the
// symbol cells of a frame as the changes from the previous one, and the text screen in colour.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/screen.h"
#include "virtual_pc/vga.h"

// The terminal's size in cells and the shape of a cell.
struct TerminalSize {
    int Columns = 80, Rows = 24;
    int CellWidth = 0, CellHeight = 0;  // pixels, 0 when the terminal does not tell
};

// The largest area of whole cells that shows the picture at a VGA monitor's 4:3, centred.
// cellAspect: a cell's height over its width (about 2 in most terminals).
struct Placement {
    int Column = 0, Row = 0;  // top-left cell, from 0
    int Width = 1, Height = 1;
};
Placement FitPicture(int columns, int rows, double cellAspect);

// A box of cells, [Left, Right) x [Top, Bottom).
struct CellBox {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool Empty() const { return Left >= Right || Top >= Bottom; }
    bool operator==(const CellBox&) const = default;
};

// The cells of a width x height cell picture of mode 13h (each cell its share of the picture's
// pixels, taken nearest) that can show a pixel that differs between the two frames. With `rows`,
// also the span that differs in each of the picture's rows.
CellBox ChangedCells(const uint8_t* before, const uint8_t* after, int width, int height,
                     PixelSpan* rows = nullptr);

// How the terminal takes colours; None: only its own foreground and background.
enum class Colours { Direct, Indexed256, Indexed16, None };

struct Cell {
    char32_t Symbol = ' ';
    uint32_t Foreground = 0, Background = 0;  // 0xRRGGBB, or a pen number when indexed
    bool operator==(const Cell&) const = default;
};

// The cells last written to the terminal, so that each frame only rewrites the cells that changed.
class CellScreen {
  public:
    // Forgets what is on the terminal: the next frame is written whole.
    void Invalidate() { cells_.clear(); }
    // The escape sequences and symbols that turn the previous frame into this one, placed with
    // its top-left cell at `at`. Leaves the colours set; the caller resets them when it is done.
    std::string Update(const std::vector<Cell>& cells, const Placement& at, Colours colours);

  private:
    std::vector<Cell> cells_;
    Placement at_;
};

// The VGA text colour (0-15) as the terminal's ANSI colour: the PC counts blue, green, red from
// bit 0; ANSI counts red, green, blue.
int AnsiColour(int vgaColour);

// The rows of a text-mode picture in their colours, written from the top-left of the screen down
// to the last row that shows anything or holds the cursor, which is then left where the picture
// has it. Blank cells at the end of a row are not written when their background is black, so
// the lines keep to their length in a narrower terminal. The text screen has the VGA's 16 colours,
// which every terminal with colours takes; Colours::None gets only the characters.
std::string TextScreenOutput(const Picture& picture, Colours colours);
