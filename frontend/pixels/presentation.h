// How a front end that shows pixels presents the virtual PC's pictures, worked out without a
// display: where the 4:3 picture goes in the output, its nearest-neighbour scaling into the
// output's pixel format, and what changed from one picture to the next (runs of mode 13h pixels,
// rows of the text screen), so that only that is scaled and sent on. The window feeds it pictures
// and hands it its surface or its Wayland buffer (or takes the frame for a texture); tests hand
// it memory.
#pragma once

#include <cstdint>
#include <vector>

#include "render/screen.h"
#include "virtual_pc/vga.h"

// A rectangle of pixels: columns [X, X + Width), rows [Y, Y + Height); empty unless both are
// positive.
struct PixelRect {
    int X = 0, Y = 0, Width = 0, Height = 0;
    bool Empty() const { return Width <= 0 || Height <= 0; }
    bool operator==(const PixelRect&) const = default;
};
// The smallest rectangle that holds both; an empty one adds nothing (two give an all-0 one).
PixelRect Union(const PixelRect& a, const PixelRect& b);

// Where the 4:3 picture goes in an output of width x height: as large as fits, its width a
// whole multiple of the picture's where that fits, centred; the rest stays black.
PixelRect PictureArea(int width, int height);

// The layout of a pixel of the output: 32 bits, or 16 on a 16-bit display, whose components
// keep only the high bits of each 8-bit level (5, 6 and 5 of them).
struct PixelFormat {
    int RedShift = 16, GreenShift = 8, BlueShift = 0;
    uint32_t Opaque = 0;  // the alpha bits, all set
    int Bytes = 4;
    int RedLoss = 0, GreenLoss = 0, BlueLoss = 0;  // the low bits dropped from each level

    uint32_t Pixel(uint8_t red, uint8_t green, uint8_t blue) const {
        return Opaque | uint32_t(red >> RedLoss) << RedShift |
               uint32_t(green >> GreenLoss) << GreenShift | uint32_t(blue >> BlueLoss) << BlueShift;
    }
};

// The picture on show as pixels in the output's format, each held in 32 bits.
struct Frame32 {
    int Width = 0, Height = 0;
    std::vector<uint32_t> Pixels;
};

// Memory of pixels in the output's format that the presentation paints: rows Pitch bytes apart.
struct Surface {
    uint8_t* Pixels = nullptr;
    int Width = 0, Height = 0, Pitch = 0;
};

class Presentation {
  public:
    // keepFrame: keep the 32-bit frame up to date with every picture, for a texture made from
    // it; without, a surface is painted straight from the picture's palette indices where its
    // columns scale whole, and the frame is brought up to date only when it is painted from.
    Presentation(const PixelFormat& format, bool keepFrame);

    // Takes a refresh's picture; true when there is something to present.
    bool Take(const Picture& picture);
    // The whole output must be drawn again (it was exposed or resized).
    void RepaintAll() { repaint_ = true; }
    bool RepaintPending() const { return repaint_ && haveShown_; }

    // Paints what changed since the last paint onto the surface. Returns the parts of the
    // surface that changed, or sets `whole` when all of it may have.
    const std::vector<PixelRect>& Paint(const Surface& surface, bool& whole);

    // For a texture: the frame, and the part of it that changed since it was last presented.
    const Frame32& Frame() const { return frame_; }
    PixelRect Changed() const;
    void Presented() { repaint_ = false; }

    // What the output shows: its text screen as of the refresh it was last drawn for, whose
    // blink phases it shows; for screenshots, without a copy of every picture.
    const Picture& Shown() const { return shown_; }

  private:
    PixelRect Convert(const Picture& picture, bool cursor, bool blink);
    PixelRect ConvertRows(int y0, int y1);
    PixelRect ConvertChangedPixels(const Picture& picture);
    template <typename Stored>
    void PaintAs(const Surface& surface, const PixelRect& area, std::vector<Stored>& row);

    PixelFormat format_;
    bool keepFrame_;
    RgbImage image_;
    Frame32 frame_;
    uint32_t palette_[256] = {};
    std::vector<int> columns_;
    std::vector<uint32_t> row_;
    std::vector<uint16_t> row16_;
    PixelRect changed_{0, 0, 0, 0};   // the part of the frame that changed, without the bands
    std::vector<PixelRect> bands_;    // changed bands of rows of the frame (mode 13h)
    std::vector<PixelRect> runs_;     // the frame's parts to scale again: rows or runs
    std::vector<PixelRect> written_;  // the parts of the surface that the last paint changed
    Picture shown_;
    bool haveShown_ = false, shownCursor_ = false, shownBlink_ = false;
    bool repaint_ = true;       // the whole output must be drawn again
    bool frameBehind_ = false;  // frame_ lags shown_'s changed pixels (mode 13h, !keepFrame_)
};
