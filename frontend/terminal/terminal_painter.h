// Paints pictures on a terminal: mode 13h as symbol cells (only those that changed) or as sixel
// or kitty images, the text screen in its colours. Knows nothing of the terminal device itself:
// everything goes through a TerminalOutput, which tests replace with a fake.
#pragma once

#include <chafa.h>

#include <memory>
#include <string>
#include <vector>

#include "frontend/terminal/terminal_choice.h"
#include "frontend/terminal/terminal_draw.h"
#include "frontend/terminal/terminal_symbols.h"
#include "virtual_pc/vga.h"

class TerminalOutput {
  public:
    virtual ~TerminalOutput() = default;
    // Before the sequences that change them are written: the screen the terminal will show and
    // whether its cursor will be hidden, so that it can be put back whatever happens.
    virtual void Record(bool alternateScreen, bool cursorHidden) = 0;
    // False when not all of it went out: the terminal's screen is then unknown.
    virtual bool Write(const std::string& text) = 0;
    // The terminal, handed back during a stop, is ours again.
    virtual void Retaken() {}
};

class TerminalPainter {
  public:
    // info: the terminal's sequences for chafa's images; the painter keeps a reference.
    TerminalPainter(TerminalOutput& output, ChafaTermInfo* info, TerminalKind kind,
                    TerminalSize size);
    ~TerminalPainter();
    TerminalPainter(const TerminalPainter&) = delete;
    TerminalPainter& operator=(const TerminalPainter&) = delete;

    // The terminal has a new size: the screen is cleared and the next picture drawn whole.
    void Resize(TerminalSize size);
    // The terminal was handed back (a stop) and is ours again: nothing on it is ours any more,
    // so the next picture enters the alternate screen again and is drawn whole.
    void Retake(TerminalSize size);
    // Draws the picture, or what changed since the last one. The text screen only once the
    // program's text is ours to show (it has set a mode): before that the terminal's screen is
    // the user's.
    void Draw(const Picture& picture, bool textIsOurs);

  private:
    void Send(const std::string& text);
    void DrawGraphics(const Picture& picture);
    Placement Fit() const;
    void DrawCells(const Picture* before, const Picture& picture, const Placement& at,
                   const CellBox& box);
    std::string DrawImage(const Picture& picture, const Placement& at);
    void DrawText(const Picture& picture);

    TerminalOutput& output_;
    ChafaTermInfo* termInfo_;
    TerminalKind kind_;
    TerminalSize size_;
    bool alternateScreen_ = false, cursorHidden_ = false, textIsOurs_ = false;
    ChafaCanvasConfig* config_ = nullptr;
    Placement at_;
    std::vector<uint8_t> rgb_;
    std::vector<Cell> frame_;
    std::vector<uint16_t> columnOf_, rowOf_;  // the picture's column and row for each cell dot
    PixelSpan changedRows_[Picture::Height];
    std::unique_ptr<CellSymbols> symbols_;
    std::vector<int> changed_;      // the cells to draw anew
    std::vector<uint8_t> indices_;  // their pixels, 64 each
    std::vector<Cell> converted_;   // and their symbols
    CellScreen cells_;
    Picture shown_;
    bool shownValid_ = false;
};
