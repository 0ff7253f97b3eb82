// The window front end: the virtual PC on the real clock, its pictures shown in an SDL window
// as a VGA monitor would show them, the window's keys fed to its keyboard.
#include <SDL.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/driver.h"
#include "frontend/front_end.h"
#include "frontend/keymap.h"
#include "frontend/signals.h"
#include "host/machine.h"
#include "render/screen.h"

namespace {

bool InitVideo() {
    // Our own handlers turn the signals into the PC's break; SDL's would only post a quit.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // The window's surface is filled here; SDL needs no GL behind it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Nothing to look for without a display server or a graphics device, unless the user has
    // named a video driver; asking anyway only leaves the probes' complaints on stderr.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
        !std::getenv("SDL_VIDEODRIVER") && access("/dev/dri", F_OK) != 0)
        return false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    // The stand-in drivers open nothing anyone can see.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || !std::strcmp(driver, "dummy") || !std::strcmp(driver, "offscreen")) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    return true;
}

// Where the 4:3 picture goes in an output of width x height: as large as fits, its width a
// whole multiple of 320 where that fits, centred; the rest stays black.
SDL_Rect PictureArea(int width, int height) {
    int w = std::min(width, height * 4 / 3);
    if (w >= 320) w -= w % 320;
    int h = w * 3 / 4;
    return {(width - w) / 2, (height - h) / 2, w, h};
}

bool IsModifier(SDL_Keycode key) {
    switch (key) {
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
        case SDLK_LCTRL:
        case SDLK_RCTRL:
        case SDLK_LALT:
        case SDLK_RALT:
        case SDLK_LGUI:
        case SDLK_RGUI:
        case SDLK_MODE:
        case SDLK_CAPSLOCK:
        case SDLK_NUMLOCKCLEAR:
        case SDLK_SCROLLLOCK:
            return true;
        default:
            return false;
    }
}

// The picture on show, as 32-bit pixels in the order of the window's output.
struct Frame {
    int Width = 0, Height = 0;
    std::vector<Uint32> Pixels;
    int RedShift = 16, GreenShift = 8, BlueShift = 0;
    Uint32 Opaque = 0;

    void SetFormat(Uint32 format) {
        SDL_PixelFormat* layout = SDL_AllocFormat(format);
        RedShift = layout->Rshift, GreenShift = layout->Gshift, BlueShift = layout->Bshift;
        Opaque = layout->Amask;
        SDL_FreeFormat(layout);
    }
    Uint32 Pixel(uint8_t red, uint8_t green, uint8_t blue) const {
        return Opaque | Uint32(red) << RedShift | Uint32(green) << GreenShift |
               Uint32(blue) << BlueShift;
    }
};

// The first index of an output of length `to` whose nearest-neighbour source, in an input of
// length `from`, is `source` or later.
int FirstCovering(int source, int to, int from) {
    return (source * to + from - 1) / from;
}

// Copies count pixels to memory that the display server reads. Streaming stores spare fetching
// each line of it into the cache first, which is most of the cost of an ordinary copy here.
void StreamPixels(Uint32* to, const Uint32* from, size_t count) {
#ifdef __SSE2__
    size_t i = 0;
    for (; i < count && (reinterpret_cast<uintptr_t>(to + i) & 15); ++i) to[i] = from[i];
    for (; i + 4 <= count; i += 4)
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
    for (; i < count; ++i) to[i] = from[i];
#else
    std::memcpy(to, from, count * sizeof(Uint32));
#endif
}

// The part of a surface that a part of the frame (in frame coordinates) maps onto, when the
// whole frame maps onto area.
SDL_Rect ScaledRect(const SDL_Rect& part, const SDL_Rect& area, int width, int height) {
    int x0 = FirstCovering(part.x, area.w, width);
    int x1 = FirstCovering(part.x + part.w, area.w, width);
    int y0 = FirstCovering(part.y, area.h, height);
    int y1 = FirstCovering(part.y + part.h, area.h, height);
    return {area.x + x0, area.y + y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

// Scales the part of the frame into a 32-bit surface, mapped as the whole frame maps onto area.
// The stores may be streamed: the caller fences them before the server is told to read.
void ScaleInto(const Frame& frame, const SDL_Rect& part, const SDL_Rect& area, SDL_Surface* surface,
               std::vector<int>& columns, std::vector<Uint32>& row) {
    SDL_Rect to = ScaledRect(part, area, frame.Width, frame.Height);
    columns.resize(size_t(to.w));
    row.resize(columns.size());
    for (int x = 0; x < to.w; ++x) columns[size_t(x)] = (to.x - area.x + x) * frame.Width / area.w;
    auto* base = static_cast<uint8_t*>(surface->pixels);
    int previousSource = -1;
    for (int y = to.y - area.y; y < to.y - area.y + to.h; ++y) {
        auto* out = reinterpret_cast<Uint32*>(base + size_t(area.y + y) * surface->pitch) + to.x;
        // Taller output rows repeat the one above: each source row is widened once.
        int source = y * frame.Height / area.h;
        if (source != previousSource) {
            const Uint32* from = frame.Pixels.data() + size_t(source) * frame.Width;
            for (size_t i = 0; i < columns.size(); ++i) row[i] = from[columns[i]];
            previousSource = source;
        }
        StreamPixels(out, row.data(), row.size());
    }
}

// A run along one row of a mode 13h picture into the surface, when each picture column is a
// whole number of surface columns wide. Runs are short, mostly a few pixels along an edge: their
// pixels are stored straight, as streaming part of a line costs more than fetching it.
void ScaleRun(const uint8_t* pixels, const Uint32* palette, const SDL_Rect& run,
              const SDL_Rect& area, SDL_Surface* surface) {
    const int across = area.w / 320;
    const int y0 = FirstCovering(run.y, area.h, 200);
    const int y1 = FirstCovering(run.y + 1, area.h, 200);
    const uint8_t* from = pixels + run.y * 320 + run.x;
    auto* base = static_cast<uint8_t*>(surface->pixels);
    for (int y = y0; y < y1; ++y) {
        Uint32* out = reinterpret_cast<Uint32*>(base + size_t(area.y + y) * surface->pitch) +
                      area.x + run.x * across;
        for (int i = 0; i < run.w; ++i) {
            Uint32 pixel = palette[from[i]];
            for (int k = 0; k < across; ++k) *out++ = pixel;
        }
    }
}

class Window {
  public:
    Window(Machine& pc) : pc_(pc) {}
    ~Window() {
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
    }

    bool Open(bool fullscreen) {
        // 960 x 720 by default; smaller whole multiples of 320 x 240 on small screens.
        int w = 960, h = 720;
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
            const int frame = 64;  // title bar and borders
            int scale = 3;
            while (scale > 1 && (320 * scale > usable.w || 240 * scale > usable.h - frame)) --scale;
            w = 320 * scale, h = 240 * scale;
            if (w > usable.w || h > usable.h - frame) {
                SDL_Rect fit = PictureArea(usable.w, std::max(usable.h - frame, 120));
                w = fit.w, h = fit.h;
            }
        }
        Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        window_ =
            SDL_CreateWindow("cube", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
        if (!window_) return false;
        SDL_SetWindowMinimumSize(window_, 160, 120);
        // A graphics processor scales the picture for nothing. Without one (a GL that rasterises
        // on the CPU) the window's own surface is cheaper: only what changed is scaled and sent.
        // No vsync either way: the pace is the emulated refresh, whatever the display's rate.
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        if (renderer_ && RasterisesOnCpu(renderer_)) {
            SDL_DestroyRenderer(renderer_);
            renderer_ = nullptr;
        }
        if (!renderer_) {
            SDL_Surface* surface = SDL_GetWindowSurface(window_);
            if (surface && surface->format->BytesPerPixel == 4) {
                frame_.SetFormat(surface->format->format);
            } else {
                renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
                if (!renderer_) return false;
            }
        }
        if (renderer_) frame_.SetFormat(SDL_PIXELFORMAT_RGB888);
        SDL_StartTextInput();
        return true;
    }

    // One picture per emulated refresh. Only what changed is converted and presented; the text
    // screen is rendered again when it or a blink phase changes.
    void Show(const Picture& picture) {
        bool cursor = CursorPhase(picture.Refresh), blink = BlinkPhase(picture.Refresh);
        SDL_Rect changed{0, 0, 0, 0};
        bool rendered = true;
        bands_.clear();
        runs_.clear();
        if (!haveShown_ || picture.Graphics != shown_.Graphics || picture.Dac != shown_.Dac) {
            changed = Convert(picture, cursor, blink);
            repaint_ = true;
        } else if (picture.Graphics) {
            // Brings the shown pixels up to date itself, to spare copying the whole picture.
            if (ConvertChangedPixels(picture).w > 0) Present({0, 0, 0, 0});
            return;
        } else if (picture.Mode != shown_.Mode || picture.Columns != shown_.Columns) {
            changed = Convert(picture, cursor, blink);
        } else if (auto [first, last] = ChangedTextRows(picture, cursor, blink); first <= last) {
            RenderTextRows(picture, cursor, blink, first, last, image_);
            changed = ConvertRows(first * CellHeight, (last + 1) * CellHeight);
        } else {
            rendered = false;
        }
        if (rendered) {
            shown_ = picture;
            shownCursor_ = cursor, shownBlink_ = blink;
            haveShown_ = true;
        }
        if (changed.w > 0 || repaint_) Present(changed);
    }

    // Moves the window's input to the PC while the program runs.
    void Poll() {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            switch (event.type) {
                case SDL_QUIT:
                    pc_.keyboard.RaiseBreak();
                    break;
                case SDL_KEYDOWN: {
                    KeyAction action = MapKeyDown(event.key.keysym.sym, event.key.keysym.mod);
                    if (action.What == KeyAction::Press) pc_.keyboard.Push(action.Key);
                    if (action.What == KeyAction::Break) pc_.keyboard.RaiseBreak();
                    if (action.What == KeyAction::Pause) pc_.keyboard.PressPause();
                    if (action.What == KeyAction::ToggleFullscreen && !event.key.repeat)
                        ToggleFullscreen();
                    break;
                }
                case SDL_TEXTINPUT:
                    for (Keystroke key : MapText(event.text.text)) pc_.keyboard.Push(key);
                    break;
                case SDL_WINDOWEVENT:
                    OnWindowEvent(event.window);
                    break;
                default:
                    break;
            }
        }
        if (TakeBreakSignal()) pc_.keyboard.RaiseBreak();
    }

    // While Pause holds the PC: a short nap between polls (see ShowUntilDismissed), and the
    // window drawn again if it was exposed or resized meanwhile.
    void WaitWhilePaused() {
        if (repaint_ && haveShown_) Present({0, 0, 0, 0});
        SDL_Delay(20);
    }

    // After the program's end: keeps showing the last screen, cursor blinking, until a key is
    // pressed, the window is closed or a break signal comes.
    void ShowUntilDismissed() {
        for (bool done = false; !done;) {
            // Nothing on the screen changes before the cursor's next blink, so wait for that
            // or for the user, whichever comes first. The wait is short naps between polls:
            // SDL wakes a blocking wait through a second display connection, and when the key
            // that ends it comes in, that wake-up can reach the server after the window is
            // gone; the display library then ends the process with status 1.
            pc_.vga.CatchUp();
            int64_t refresh = (pc_.clock.Now() - Vga::RetraceLength) / Vga::RefreshPeriod;
            int64_t blink = (refresh / 16 + 1) * 16 * Vga::RefreshPeriod + Vga::RetraceLength;
            int64_t wait = (blink - pc_.clock.Now()) / 1'000'000 + 1;
            SDL_Event event;
            if (!SDL_PollEvent(&event)) {
                SDL_Delay(Uint32(std::clamp<int64_t>(wait, 1, 20)));
                if (TakeBreakSignal()) done = true;
                continue;
            }
            do {
                if (event.type == SDL_QUIT) done = true;
                if (event.type == SDL_WINDOWEVENT) OnWindowEvent(event.window);
                if (event.type != SDL_KEYDOWN || event.key.repeat) continue;
                // The key that ended the demo may still be held: only a new press counts.
                KeyAction action = MapKeyDown(event.key.keysym.sym, event.key.keysym.mod);
                if (action.What == KeyAction::ToggleFullscreen)
                    ToggleFullscreen();
                else if (!IsModifier(event.key.keysym.sym))
                    done = true;
            } while (SDL_PollEvent(&event));
            if (TakeBreakSignal()) done = true;
        }
    }

  private:
    // A GL whose renderer string names one of Mesa's CPU rasterisers.
    static bool RasterisesOnCpu(SDL_Renderer* renderer) {
        SDL_RendererInfo info;
        if (SDL_GetRendererInfo(renderer, &info) != 0) return true;
        if (info.flags & SDL_RENDERER_SOFTWARE) return true;
        if (std::strncmp(info.name, "opengl", 6) != 0) return false;
        using GetString = const unsigned char* (*)(unsigned);
        auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
        if (!getString) return false;
        const char* name = reinterpret_cast<const char*>(getString(0x1F01));  // GL_RENDERER
        if (!name) return false;
        for (const char* cpu : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
            if (std::strstr(name, cpu)) return true;
        return false;
    }

    // The text rows whose picture changed: their characters, the cursor's cell when it moved
    // or blinked, blinking characters when their phase turned.
    std::pair<int, int> ChangedTextRows(const Picture& p, bool cursor, bool blink) const {
        const Picture& s = shown_;
        const int columns = p.Columns == 40 ? 40 : 80;
        int first = 25, last = -1;
        auto mark = [&](int row) {
            if (row < 0 || row > 24) return;
            first = std::min(first, row), last = std::max(last, row);
        };
        bool cursorMoved = p.CursorColumn != s.CursorColumn || p.CursorRow != s.CursorRow ||
                           p.CursorVisible != s.CursorVisible || cursor != shownCursor_;
        if (cursorMoved) mark(p.CursorRow), mark(s.CursorRow);
        for (int row = 0; row < 25; ++row) {
            const uint8_t* a = p.Text.data() + row * columns * 2;
            const uint8_t* b = s.Text.data() + row * columns * 2;
            if (std::memcmp(a, b, size_t(columns) * 2) != 0) mark(row);
            if (blink != shownBlink_)
                for (int i = 1; i < columns * 2; i += 2)
                    if (a[i] & 0x80) mark(row);
        }
        return {first, last};
    }

    // The whole picture through the shared renderer.
    SDL_Rect Convert(const Picture& picture, bool cursor, bool blink) {
        RenderPicture(picture, cursor, blink, image_);
        frameBehind_ = false;
        if (frame_.Width != image_.Width || frame_.Height != image_.Height) repaint_ = true;
        frame_.Width = image_.Width, frame_.Height = image_.Height;
        frame_.Pixels.resize(size_t(image_.Width) * image_.Height);
        for (int i = 0; i < 256; ++i)
            palette_[i] =
                frame_.Pixel(DacLevel(picture.Dac[i * 3]), DacLevel(picture.Dac[i * 3 + 1]),
                             DacLevel(picture.Dac[i * 3 + 2]));
        return ConvertRows(0, frame_.Height);
    }

    // Rows [y0, y1) of the rendered image into the frame; returns the part that changed (a
    // blinking cursor is one cell, not the whole screen).
    SDL_Rect ConvertRows(int y0, int y1) {
        int top = frame_.Height, bottom = -1, left = frame_.Width, right = -1;
        const uint8_t* from = image_.Pixels.data() + size_t(y0) * frame_.Width * 3;
        Uint32* to = frame_.Pixels.data() + size_t(y0) * frame_.Width;
        for (int y = y0; y < y1; ++y) {
            for (int x = 0; x < frame_.Width; ++x, from += 3, ++to) {
                Uint32 pixel = frame_.Pixel(from[0], from[1], from[2]);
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
    SDL_Rect ConvertChangedPixels(const Picture& picture) {
        constexpr int Band = 8;
        constexpr int Gap = 8;  // unchanged pixels that cost less to scale again than to skip
        const uint8_t* now = picture.Pixels.data();
        uint8_t* before = shown_.Pixels.data();
        SDL_Rect all{0, 0, 0, 0};
        int top = -1, bottom = -1, left = 320, right = -1;
        auto endBand = [&] {
            if (top < 0) return;
            SDL_Rect band{left, top, right - left + 1, bottom - top + 1};
            bands_.push_back(band);
            SDL_UnionRect(&all, &band, &all);
            top = -1, left = 320, right = -1;
        };
        // Only the renderer's texture is fed from frame_ as it goes; the window's surface is fed
        // from shown_, and frame_ is brought up to date when it is drawn from.
        Uint32* converted = renderer_ ? frame_.Pixels.data() : nullptr;
        for (int y = 0; y < 200; ++y) {
            if (y % Band == 0) endBand();
            const uint8_t* a = now + y * 320;
            uint8_t* b = before + y * 320;
            PixelSpan span = ChangedSpan(b, a);
            if (span.First > span.Last) continue;
            const int x0 = span.First, x1 = span.Last;
            Uint32* to = converted ? converted + y * 320 : nullptr;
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
        if (!converted && all.w > 0) frameBehind_ = true;
        shown_.Refresh = picture.Refresh;
        return all;
    }

    // Presents what changed: the bands of rows that ConvertChangedPixels found, else `changed`.
    void Present(SDL_Rect changed) {
        if (repaint_) changed = {0, 0, frame_.Width, frame_.Height};
        if (renderer_) {
            for (const SDL_Rect& band : bands_) SDL_UnionRect(&changed, &band, &changed);
            PresentThroughRenderer(changed);
        } else {
            SDL_Surface* surface = SDL_GetWindowSurface(window_);
            if (!surface) return;
            SDL_Rect area = PictureArea(surface->w, surface->h);
            if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
            if (repaint_) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
            if (repaint_ || bands_.empty()) {
                bands_.assign(1, changed);
                runs_.assign(1, changed);
            }
            // Runs straight from shown_ where the columns scale whole, else through frame_.
            bool straight = frameBehind_ && area.w % 320 == 0 && !repaint_;
            if (frameBehind_ && !straight) {
                for (size_t i = 0; i < shown_.Pixels.size(); ++i)
                    frame_.Pixels[i] = palette_[shown_.Pixels[i]];
                frameBehind_ = false;
            }
            for (const SDL_Rect& run : runs_) {
                if (straight)
                    ScaleRun(shown_.Pixels.data(), palette_, run, area, surface);
                else
                    ScaleInto(frame_, run, area, surface, columns_, row_);
            }
#ifdef __SSE2__
            _mm_sfence();  // the streamed stores are done before the server is told to read them
#endif
            written_.clear();
            for (const SDL_Rect& band : bands_) {
                SDL_Rect rect = ScaledRect(band, area, frame_.Width, frame_.Height);
                if (rect.w > 0 && rect.h > 0) written_.push_back(rect);
            }
            if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
            if (repaint_)
                SDL_UpdateWindowSurface(window_);
            else if (!written_.empty())
                SDL_UpdateWindowSurfaceRects(window_, written_.data(), int(written_.size()));
        }
        repaint_ = false;
    }

    void PresentThroughRenderer(const SDL_Rect& changed) {
        if (!texture_ || textureWidth_ != frame_.Width || textureHeight_ != frame_.Height) {
            if (texture_) SDL_DestroyTexture(texture_);
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888,
                                         SDL_TEXTUREACCESS_STREAMING, frame_.Width, frame_.Height);
            if (!texture_) return;
            textureWidth_ = frame_.Width, textureHeight_ = frame_.Height;
            SDL_UpdateTexture(texture_, nullptr, frame_.Pixels.data(), frame_.Width * 4);
        } else {
            SDL_UpdateTexture(texture_, &changed,
                              frame_.Pixels.data() + size_t(changed.y) * frame_.Width + changed.x,
                              frame_.Width * 4);
        }
        int width, height;
        if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) return;
        SDL_Rect area = PictureArea(width, height);
        // Borders only need clearing when the picture leaves some.
        if (area.w != width || area.h != height) {
            SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
            SDL_RenderClear(renderer_);
        }
        SDL_RenderCopy(renderer_, texture_, nullptr, &area);
        SDL_RenderPresent(renderer_);
    }

    void OnWindowEvent(const SDL_WindowEvent& event) {
        if (event.event == SDL_WINDOWEVENT_EXPOSED || event.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            event.event == SDL_WINDOWEVENT_RESIZED)
            repaint_ = true;
    }

    void ToggleFullscreen() {
        bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN;
        SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        repaint_ = true;
    }

    Machine& pc_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;  // none: the window's surface, scaled by ScaleInto
    SDL_Texture* texture_ = nullptr;
    int textureWidth_ = 0, textureHeight_ = 0;
    RgbImage image_;
    Frame frame_;
    Uint32 palette_[256] = {};
    std::vector<int> columns_;
    std::vector<Uint32> row_;
    std::vector<SDL_Rect> bands_, written_;  // changed parts of the frame, and of the window
    std::vector<SDL_Rect> runs_;             // the frame's parts to scale again: rows or runs
    Picture shown_;
    bool haveShown_ = false, shownCursor_ = false, shownBlink_ = false;
    bool repaint_ = true;       // the whole window must be drawn again
    bool frameBehind_ = false;  // frame_ lags shown_'s changed pixels (mode 13h, no renderer)
};

}  // namespace

// The video subsystem stays up once it has come up, so the window opens on the very display
// that was found here.
bool WindowAvailable() {
    static const bool available = InitVideo();
    return available;
}

int RunWindow(const FrontEndOptions& options) {
    if (!InitVideo()) {
        std::fprintf(stderr, "cube: cannot open a window: %s\n", SDL_GetError());
        return 1;
    }
    InstallBreakSignals();
    int code;
    {
        RealClock clock;
        Machine pc(clock);
        Window window(pc);
        if (!window.Open(options.Fullscreen)) {
            std::fprintf(stderr, "cube: cannot open a window: %s\n", SDL_GetError());
            SDL_Quit();
            return 1;
        }
        pc.vga.OnRefresh = [&window](const Picture& picture) { window.Show(picture); };
        pc.OnKeyboardPoll = [&window] { window.Poll(); };
        pc.OnKeyboardWait = [&window] { window.WaitWhilePaused(); };
        pc.OnStandardOutput = [](std::string_view text) {
            std::fwrite(text.data(), 1, text.size(), stdout);
            std::fflush(stdout);
        };
        code = RunProgram(pc, MainProgram);
        // After a normal end the credits stay on the screen until the user has read them.
        if (code == 0) window.ShowUntilDismissed();
        pc.vga.OnRefresh = nullptr;
    }
    SDL_Quit();
    return code;
}
