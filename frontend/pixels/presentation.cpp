#include "frontend/pixels/presentation.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>

namespace {

constexpr int PictureWidth = Picture::Width, PictureHeight = Picture::Height;

// The first index of an output of length `to` whose nearest-neighbour source, in an input of
// length `from`, is `source` or later.
int FirstCovering(int source, int to, int from) {
    return (source * to + from - 1) / from;
}

// Copies count pixels to memory that the display server reads. Streaming stores spare fetching
// each line of it into the cache first, which is most of the cost of an ordinary copy here.
template <typename Stored>
void StreamPixels(Stored* to, const Stored* from, size_t count) {
#ifdef __SSE2__
    constexpr size_t Vector = 16 / sizeof(Stored);
    size_t i = 0;
    for (; i < count && (reinterpret_cast<uintptr_t>(to + i) & 15); ++i) to[i] = from[i];
    for (; i + Vector <= count; i += Vector)
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
    for (; i < count; ++i) to[i] = from[i];
#else
    std::memcpy(to, from, count * sizeof(Stored));
#endif
}

template <typename Stored>
Stored* Row(const Surface& surface, int y) {
    return reinterpret_cast<Stored*>(surface.Pixels + size_t(y) * size_t(surface.Pitch));
}

// The part of a surface that a part of the frame (in frame coordinates) maps onto, when the
// whole frame maps onto area.
PixelRect ScaledRect(const PixelRect& part, const PixelRect& area, int width, int height) {
    int x0 = FirstCovering(part.X, area.Width, width);
    int x1 = FirstCovering(part.X + part.Width, area.Width, width);
    int y0 = FirstCovering(part.Y, area.Height, height);
    int y1 = FirstCovering(part.Y + part.Height, area.Height, height);
    return {area.X + x0, area.Y + y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

// Scales the part of the frame into the surface, mapped as the whole frame maps onto area.
// The stores may be streamed: they are fenced before the server is told to read.
template <typename Stored>
void ScaleInto(const Frame32& frame, const PixelRect& part, const PixelRect& area,
               const Surface& surface, std::vector<int>& columns, std::vector<Stored>& row) {
    PixelRect to = ScaledRect(part, area, frame.Width, frame.Height);
    columns.resize(size_t(to.Width));
    row.resize(columns.size());
    for (int x = 0; x < to.Width; ++x)
        columns[size_t(x)] = (to.X - area.X + x) * frame.Width / area.Width;
    int previousSource = -1;
    for (int y = to.Y - area.Y; y < to.Y - area.Y + to.Height; ++y) {
        Stored* out = Row<Stored>(surface, area.Y + y) + to.X;
        // Taller output rows repeat the one above: each source row is widened once.
        int source = y * frame.Height / area.Height;
        if (source != previousSource) {
            const uint32_t* from = frame.Pixels.data() + size_t(source) * frame.Width;
            for (size_t i = 0; i < columns.size(); ++i) row[i] = Stored(from[columns[i]]);
            previousSource = source;
        }
        StreamPixels(out, row.data(), row.size());
    }
}

// A run along one row of a mode 13h picture into the surface, when each picture column is a
// whole number of surface columns wide. Runs are short, mostly a few pixels along an edge: their
// pixels are stored straight, as streaming part of a line costs more than fetching it.
template <typename Stored>
void ScaleRun(const uint8_t* pixels, const uint32_t* palette, const PixelRect& run,
              const PixelRect& area, const Surface& surface) {
    const int across = area.Width / PictureWidth;
    const int y0 = FirstCovering(run.Y, area.Height, PictureHeight);
    const int y1 = FirstCovering(run.Y + 1, area.Height, PictureHeight);
    const uint8_t* from = pixels + run.Y * PictureWidth + run.X;
    for (int y = y0; y < y1; ++y) {
        Stored* out = Row<Stored>(surface, area.Y + y) + area.X + run.X * across;
        for (int i = 0; i < run.Width; ++i) {
            Stored pixel = Stored(palette[from[i]]);
            for (int k = 0; k < across; ++k) *out++ = pixel;
        }
    }
}

}  // namespace

PixelRect Union(const PixelRect& a, const PixelRect& b) {
    if (a.Empty()) return b.Empty() ? PixelRect{} : b;
    if (b.Empty()) return a;
    int x0 = std::min(a.X, b.X), y0 = std::min(a.Y, b.Y);
    int x1 = std::max(a.X + a.Width, b.X + b.Width), y1 = std::max(a.Y + a.Height, b.Y + b.Height);
    return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect PictureArea(int width, int height) {
    int w = std::min(width, height * 4 / 3);
    if (w >= PictureWidth) w -= w % PictureWidth;
    int h = w * 3 / 4;
    return {(width - w) / 2, (height - h) / 2, w, h};
}

Presentation::Presentation(const PixelFormat& format, bool keepFrame)
    : format_(format), keepFrame_(keepFrame) {}

// Only what changed is converted; the text screen is rendered again when it or a blink phase
// changes.
bool Presentation::Take(const Picture& picture) {
    bool cursor = CursorPhase(picture.Refresh), blink = BlinkPhase(picture.Refresh);
    PixelRect changed{0, 0, 0, 0};
    bool rendered = true;
    bands_.clear();
    runs_.clear();
    changed_ = {0, 0, 0, 0};
    if (!haveShown_ || picture.Graphics != shown_.Graphics || picture.Dac != shown_.Dac) {
        changed = Convert(picture, cursor, blink);
        repaint_ = true;
    } else if (picture.Graphics) {
        // Brings the shown pixels up to date itself, to spare copying the whole picture.
        return ConvertChangedPixels(picture).Width > 0;
    } else if (picture.Mode != shown_.Mode || picture.Columns != shown_.Columns) {
        changed = Convert(picture, cursor, blink);
    } else if (RowSpan rows =
                   ChangedTextRows(shown_, shownCursor_, shownBlink_, picture, cursor, blink);
               rows.First <= rows.Last) {
        RenderTextRows(picture, cursor, blink, rows.First, rows.Last, image_);
        changed = ConvertRows(rows.First * CellHeight, (rows.Last + 1) * CellHeight);
    } else {
        rendered = false;
    }
    if (rendered) {
        shown_ = picture;
        shownCursor_ = cursor, shownBlink_ = blink;
        haveShown_ = true;
    }
    changed_ = changed;
    return changed.Width > 0 || repaint_;
}

PixelRect Presentation::Changed() const {
    if (repaint_) return {0, 0, frame_.Width, frame_.Height};
    PixelRect changed = changed_;
    for (const PixelRect& band : bands_) changed = Union(changed, band);
    return changed;
}

const std::vector<PixelRect>& Presentation::Paint(const Surface& surface, bool& whole) {
    PixelRect changed = repaint_ ? PixelRect{0, 0, frame_.Width, frame_.Height} : changed_;
    PixelRect area = PictureArea(surface.Width, surface.Height);
    whole = repaint_;
    if (repaint_ || bands_.empty()) {
        bands_.assign(1, changed);
        runs_.assign(1, changed);
    }
    if (format_.Bytes == 2)
        PaintAs(surface, area, row16_);
    else
        PaintAs(surface, area, row_);
#ifdef __SSE2__
    _mm_sfence();  // the streamed stores are done before the server is told to read them
#endif
    written_.clear();
    for (const PixelRect& band : bands_) {
        PixelRect rect = ScaledRect(band, area, frame_.Width, frame_.Height);
        if (rect.Width > 0 && rect.Height > 0) written_.push_back(rect);
    }
    repaint_ = false;
    return written_;
}

template <typename Stored>
void Presentation::PaintAs(const Surface& surface, const PixelRect& area,
                           std::vector<Stored>& row) {
    if (repaint_) {
        const Stored black = Stored(format_.Pixel(0, 0, 0));
        for (int y = 0; y < surface.Height; ++y)
            std::fill_n(Row<Stored>(surface, y), surface.Width, black);
    }
    // Runs straight from shown_ where the columns scale whole, else through frame_.
    bool straight = frameBehind_ && area.Width % PictureWidth == 0 && !repaint_;
    if (frameBehind_ && !straight) {
        for (size_t i = 0; i < shown_.Pixels.size(); ++i)
            frame_.Pixels[i] = palette_[shown_.Pixels[i]];
        frameBehind_ = false;
    }
    for (const PixelRect& run : runs_) {
        if (straight)
            ScaleRun<Stored>(shown_.Pixels.data(), palette_, run, area, surface);
        else
            ScaleInto(frame_, run, area, surface, columns_, row);
    }
}

// The whole picture through the shared renderer.
PixelRect Presentation::Convert(const Picture& picture, bool cursor, bool blink) {
    RenderPicture(picture, cursor, blink, image_);
    frameBehind_ = false;
    if (frame_.Width != image_.Width || frame_.Height != image_.Height) repaint_ = true;
    frame_.Width = image_.Width, frame_.Height = image_.Height;
    frame_.Pixels.resize(size_t(image_.Width) * image_.Height);
    const std::array<uint8_t, 768> colours = ShownPalette(picture.Dac);
    for (int i = 0; i < 256; ++i)
        palette_[i] = format_.Pixel(colours[i * 3], colours[i * 3 + 1], colours[i * 3 + 2]);
    return ConvertRows(0, frame_.Height);
}

// Rows [y0, y1) of the rendered image into the frame; returns the part that changed (a
// blinking cursor is one cell, not the whole screen).
PixelRect Presentation::ConvertRows(int y0, int y1) {
    int top = frame_.Height, bottom = -1, left = frame_.Width, right = -1;
    const uint8_t* from = image_.Pixels.data() + size_t(y0) * frame_.Width * 3;
    uint32_t* to = frame_.Pixels.data() + size_t(y0) * frame_.Width;
    for (int y = y0; y < y1; ++y) {
        for (int x = 0; x < frame_.Width; ++x, from += 3, ++to) {
            uint32_t pixel = format_.Pixel(from[0], from[1], from[2]);
            if (pixel == *to) continue;
            *to = pixel;
            top = std::min(top, y), bottom = y;
            left = std::min(left, x), right = std::max(right, x);
        }
    }
    if (bottom < 0) return {0, 0, 0, 0};
    return {left, top, right - left + 1, bottom - top + 1};
}

// Mode 13h with the colours unchanged: only the pixels that differ from the shown picture,
// through the same DAC levels as the renderer. A turning cube changes mostly the pixels along
// its faces' edges, a fifth of those inside its outline: the changes are kept as runs along
// each row, to be scaled one by one, and gathered in bands of rows, each as narrow as its
// rows allow, to be sent to the display.
PixelRect Presentation::ConvertChangedPixels(const Picture& picture) {
    constexpr int Band = 8;
    constexpr int Gap = 8;  // unchanged pixels that cost less to scale again than to skip
    const uint8_t* now = picture.Pixels.data();
    uint8_t* before = shown_.Pixels.data();
    PixelRect all{0, 0, 0, 0};
    int top = -1, bottom = -1, left = PictureWidth, right = -1;
    auto endBand = [&] {
        if (top < 0) return;
        PixelRect band{left, top, right - left + 1, bottom - top + 1};
        bands_.push_back(band);
        all = Union(all, band);
        top = -1, left = PictureWidth, right = -1;
    };
    // Only a texture is fed from frame_ as it goes; a surface is fed from shown_, and frame_ is
    // brought up to date when it is painted from.
    uint32_t* converted = keepFrame_ ? frame_.Pixels.data() : nullptr;
    for (int y = 0; y < PictureHeight; ++y) {
        if (y % Band == 0) endBand();
        const uint8_t* a = now + y * PictureWidth;
        uint8_t* b = before + y * PictureWidth;
        PixelSpan span = ChangedSpan(b, a);
        if (span.First > span.Last) continue;
        const int x0 = span.First, x1 = span.Last;
        uint32_t* to = converted ? converted + y * PictureWidth : nullptr;
        int start = x0, end = x0, same = 0;  // the run [start, end] and the unchanged since
        for (int x = x0; x <= x1; ++x) {
            if (a[x] == b[x]) {
                ++same;
                continue;
            }
            if (same > Gap) {
                runs_.push_back({start, y, end - start + 1, 1});
                start = x;
            }
            end = x, same = 0;
            if (to) to[x] = palette_[a[x]];
            b[x] = a[x];
        }
        runs_.push_back({start, y, end - start + 1, 1});
        if (top < 0) top = y;
        bottom = y;
        left = std::min(left, x0), right = std::max(right, x1);
    }
    endBand();
    if (!converted && all.Width > 0) frameBehind_ = true;
    shown_.Refresh = picture.Refresh;
    return all;
}
