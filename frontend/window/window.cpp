// The window front end: the virtual PC on the real clock, its pictures shown in an SDL window
// as a VGA monitor would show them, the window's keys fed to its keyboard.
#include "frontend/window/window.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>

#include "frontend/pixels/presentation.h"
#include "frontend/screenshot.h"
#include "frontend/signals.h"
#include "frontend/standard_streams.h"
#include "frontend/window/window_keys.h"
#include "frontend/window/window_lost_display.h"
#include "frontend/window/window_picture_relay.h"
#include "frontend/window/window_wayland_surface.h"
#include "port/front_end.h"
#include "virtual_pc/machine.h"

namespace {

// Whether WAYLAND_DISPLAY names a socket that is there (a name is in XDG_RUNTIME_DIR), so that
// asking for Wayland first only leaves no complaint on stderr where it cannot succeed.
bool WaylandSocketThere() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    const char* folder = std::getenv("XDG_RUNTIME_DIR");
    if (!name || !*name) return false;
    if (name[0] == '/') return access(name, F_OK) == 0;
    return folder && access((std::string(folder) + "/" + name).c_str(), F_OK) == 0;
}

// The video drivers to try: Wayland, then X, where the Wayland socket is there; otherwise every
// driver SDL has in its own order but Wayland (an SDL that tries it first would only complain on
// stderr of the missing runtime folder) and the stand-ins that open nothing anyone can see.
std::string VideoDrivers() {
    if (WaylandSocketThere()) return "wayland,x11";
    std::string drivers;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* name = SDL_GetVideoDriver(i);
        if (!name || !std::strcmp(name, "wayland") || !std::strcmp(name, "dummy") ||
            !std::strcmp(name, "offscreen"))
            continue;
        if (!drivers.empty()) drivers += ',';
        drivers += name;
    }
    return drivers;
}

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
    // SDL 2 would take X first, through the compositor's X server where there is one: the
    // compositor then scales that window up to the desktop's scale itself. Natively the window
    // is drawn at the output's resolution and paced by the compositor. SDL_VIDEODRIVER set in
    // the environment still decides.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, VideoDrivers().c_str());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    // The stand-in drivers open nothing anyone can see.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || !std::strcmp(driver, "dummy") || !std::strcmp(driver, "offscreen")) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    return true;
}

// The layout of a pixel format of SDL's that the presentation can paint: 32 bits with 8 to a
// component, or 16.
std::optional<PixelFormat> FormatOf(Uint32 format) {
    SDL_PixelFormat* layout = SDL_AllocFormat(format);
    if (!layout) return std::nullopt;
    PixelFormat pixel{layout->Rshift,        layout->Gshift, layout->Bshift, layout->Amask,
                      layout->BytesPerPixel, layout->Rloss,  layout->Gloss,  layout->Bloss};
    bool paintable = layout->BytesPerPixel == 2 ||
                     (layout->BytesPerPixel == 4 && layout->Rloss == 0 && layout->Gloss == 0 &&
                      layout->Bloss == 0 && layout->Rmask && layout->Gmask && layout->Bmask);
    SDL_FreeFormat(layout);
    if (!paintable) return std::nullopt;
    return pixel;
}

SDL_Rect ToSdl(const PixelRect& rect) {
    return {rect.X, rect.Y, rect.Width, rect.Height};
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

class Window : public FrontEnd {
  public:
    ~Window() override {
        wayland_.reset();
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
    }

    bool Open(bool fullscreen, bool vsync) {
        // Three times the picture at 4:3 by default (960 x 720); smaller whole multiples on
        // small screens.
        constexpr int Across = Picture::Width, Down = Picture::Width * 3 / 4;
        int scale = 3;
        int w = Across * scale, h = Down * scale;
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
            const int frame = 64;  // title bar and borders
            while (scale > 1 && (Across * scale > usable.w || Down * scale > usable.h - frame))
                --scale;
            w = Across * scale, h = Down * scale;
            if (w > usable.w || h > usable.h - frame) {
                PixelRect fit = PictureArea(usable.w, std::max(usable.h - frame, Down / 2));
                w = fit.Width, h = fit.Height;
            }
        }
        // Hidden until the way to present is chosen: trying a GL renderer makes SDL 3 (under
        // sdl2-compat) make the window again, which would otherwise flash up and go.
        Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
        if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        window_ =
            SDL_CreateWindow("cube", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
        if (!window_) return false;
        SDL_SetWindowMinimumSize(window_, Across / 2, Down / 2);
        // No vsync unless asked for: the pace is then the emulated refresh, whatever the
        // display's rate. Asked for, it comes from a renderer on a graphics processor, or from
        // a Wayland compositor's call for each picture; a GL that rasterises on the CPU swaps
        // at once on X, and SDL's software renderer only sleeps a refresh's time, each redrawing
        // the whole window.
        if (vsync) {
            SDL_SetHint(SDL_HINT_RENDER_VSYNC, "1");
            renderer_ = SDL_CreateRenderer(window_, -1,
                                           SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
            SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
            SDL_RendererInfo info;
            vsync_ = renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 &&
                     (info.flags & SDL_RENDERER_PRESENTVSYNC) && !RasterisesOnCpu(renderer_);
            if (!vsync_ && renderer_) {
                SDL_DestroyRenderer(renderer_);
                renderer_ = nullptr;
            }
        }
        if (!vsync_) {
            renderer_ = OpenDefaultRenderer();
            vsync_ = vsync && wayland_;
        }
        if (!renderer_ && !surfaceFormat_) return false;
        // Only a texture needs the 32-bit frame kept up to date with every picture.
        presentation_ = std::make_unique<Presentation>(
            renderer_ ? *FormatOf(SDL_PIXELFORMAT_RGB888) : *surfaceFormat_, renderer_ != nullptr);
        SDL_ShowWindow(window_);
        SDL_StartTextInput();
        return true;
    }

    // One picture per emulated refresh, whatever the display's own rate.
    void Show(const Picture& picture) override {
        if (presentation_->Take(picture)) Present();
    }

    // Whether pictures are presented in step with the display's refresh.
    bool Vsync() const { return vsync_; }
    SDL_Window* Handle() const { return window_; }

    // Moves the window's input to the PC while the program runs.
    void PollKeys(Keyboard& keyboard) override { MoveInput(keyboard); }

    // The same for a PC on another thread: its keys go through the relay.
    void PollKeys(PictureRelay& relay) { MoveInput(relay); }

    // Moves the window's input to the keyboard or to the relay, which take keys alike.
    template <typename Keys>
    void MoveInput(Keys& keys) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            switch (event.type) {
                case SDL_QUIT:
                    CheckForLostDisplay();
                    keys.RaiseBreak();
                    break;
                case SDL_KEYDOWN: {
                    KeyAction action = MapKeyDown(event.key.keysym.sym, event.key.keysym.mod);
                    if (action.What == KeyAction::Press) keys.Push(action.Key);
                    if (action.What == KeyAction::Break) keys.RaiseBreak();
                    if (action.What == KeyAction::Pause) keys.PressPause();
                    if (action.What == KeyAction::ToggleFullscreen && !event.key.repeat)
                        ToggleFullscreen();
                    if (action.What == KeyAction::Screenshot && !event.key.repeat) TakeScreenshot();
                    break;
                }
                case SDL_TEXTINPUT:
                    for (Keystroke key : MapText(event.text.text)) keys.Push(key);
                    break;
                case SDL_WINDOWEVENT:
                    OnWindowEvent(event.window);
                    break;
                default:
                    break;
            }
        }
        if (TakeBreakSignal()) keys.RaiseBreak();
    }

    void Output(std::string_view text) override { WriteDemoOutput(stdout, text); }

    // After a normal end the credits stay on the screen until the user has read them.
    int AfterEnd(Machine& pc, int code) override {
        SetLostDisplayStatus(code);
        if (code == 0) ShowUntilDismissed(pc);
        return code;
    }

    // While Pause holds the PC: a short nap between polls (see ShowUntilDismissed), and the
    // window drawn again if it was exposed or resized meanwhile.
    void WaitForKeys() override {
        if (presentation_->RepaintPending() || (wayland_ && wayland_->Behind())) Present();
        SDL_Delay(20);
    }

    // After the program's end: keeps showing the last screen, cursor blinking, until a key is
    // pressed, the window is closed or a break signal comes.
    void ShowUntilDismissed(Machine& pc) {
        for (bool done = false; !done;) {
            // Nothing on the screen changes before the cursor's next blink, so wait for that
            // or for the user, whichever comes first. The wait is short naps between polls:
            // SDL wakes a blocking wait through a second display connection, and when the key
            // that ends it comes in, that wake-up can reach the server after the window is
            // gone; the display library then ends the process with status 1.
            pc.vga.CatchUp();
            int64_t refresh = (pc.clock.Now() - Vga::RetraceLength) / Vga::RefreshPeriod;
            int64_t blink = (refresh / 16 + 1) * 16 * Vga::RefreshPeriod + Vga::RetraceLength;
            int64_t wait = (blink - pc.clock.Now()) / 1'000'000 + 1;
            SDL_Event event;
            if (!SDL_PollEvent(&event)) {
                SDL_Delay(Uint32(std::clamp<int64_t>(wait, 1, 20)));
                if (TakeBreakSignal()) done = true;
                continue;
            }
            do {
                if (Dismisses(event)) done = true;
            } while (SDL_PollEvent(&event));
            if (TakeBreakSignal()) done = true;
        }
    }

    // The credits are on the screen: whether this event ends them (a key, closing the window).
    bool Dismisses(const SDL_Event& event) {
        if (event.type == SDL_QUIT) {
            CheckForLostDisplay();
            return true;
        }
        if (event.type == SDL_WINDOWEVENT) OnWindowEvent(event.window);
        if (event.type != SDL_KEYDOWN || event.key.repeat) return false;
        // The key that ended the demo may still be held: only a new press counts.
        KeyAction action = MapKeyDown(event.key.keysym.sym, event.key.keysym.mod);
        if (action.What == KeyAction::ToggleFullscreen)
            ToggleFullscreen();
        else if (action.What == KeyAction::Screenshot)
            TakeScreenshot();
        else if (!IsModifier(event.key.keysym.sym))
            return true;
        return false;
    }

  private:
    // What the screen shows now, in the blink phases it shows.
    void TakeScreenshot() {
        const Picture& shown = presentation_->Shown();
        std::string line =
            SaveScreenshot(shown, CursorPhase(shown.Refresh), BlinkPhase(shown.Refresh));
        std::fprintf(stderr, "%s\n", line.c_str());
    }

    // A graphics processor scales the picture for nothing. Without one (a GL that rasterises on
    // the CPU) the window's own surface is cheaper: only what changed is scaled and sent; on
    // Wayland, where SDL offers none, a surface of ours. Where there is no surface that can be
    // painted (a 30-bit X display), any renderer beats none. Null: the surface is painted.
    SDL_Renderer* OpenDefaultRenderer() {
        SDL_Renderer* renderer = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        if (renderer && !RasterisesOnCpu(renderer)) return renderer;
        if (renderer) SDL_DestroyRenderer(renderer);
        // A surface is asked for only where it could be painted: SDL 3 (under sdl2-compat) gives
        // one at 30 bits as well, and a window that has a surface takes no renderer.
        bool paintable = FormatOf(SDL_GetWindowPixelFormat(window_)).has_value();
        if (SDL_Surface* surface = paintable ? SDL_GetWindowSurface(window_) : nullptr)
            surfaceFormat_ = FormatOf(surface->format->format);
        else if ((wayland_ = WaylandSurface::Open(window_)))
            surfaceFormat_ = WaylandSurface::Format();
        if (surfaceFormat_) return nullptr;
        renderer = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        if (!renderer) renderer = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        return renderer;
    }

    // A renderer without a graphics processor: SDL's own, or a GL whose renderer string names
    // one of Mesa's CPU rasterisers.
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

    // Presents what changed since the last picture.
    void Present() {
        if (renderer_) {
            PresentThroughRenderer(presentation_->Changed());
            presentation_->Presented();
            return;
        }
        bool whole = false;
        if (wayland_) {
            int width, height;
            SDL_GetWindowSizeInPixels(window_, &width, &height);
            if (wayland_->Resize(width, height)) presentation_->RepaintAll();
            wayland_->Commit(presentation_->Paint(wayland_->Memory(), whole), whole, vsync_);
            return;
        }
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface) return;
        if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
        const std::vector<PixelRect>& written = presentation_->Paint(
            {static_cast<uint8_t*>(surface->pixels), surface->w, surface->h, surface->pitch},
            whole);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        written_.clear();
        for (const PixelRect& rect : written) written_.push_back(ToSdl(rect));
        if (whole)
            SDL_UpdateWindowSurface(window_);
        else if (!written_.empty())
            SDL_UpdateWindowSurfaceRects(window_, written_.data(), int(written_.size()));
    }

    void PresentThroughRenderer(const PixelRect& part) {
        const SDL_Rect changed = ToSdl(part);
        const Frame32& frame = presentation_->Frame();
        if (!texture_ || textureWidth_ != frame.Width || textureHeight_ != frame.Height) {
            if (texture_) SDL_DestroyTexture(texture_);
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888,
                                         SDL_TEXTUREACCESS_STREAMING, frame.Width, frame.Height);
            if (!texture_) return;
            textureWidth_ = frame.Width, textureHeight_ = frame.Height;
            SDL_UpdateTexture(texture_, nullptr, frame.Pixels.data(), frame.Width * 4);
        } else {
            SDL_UpdateTexture(texture_, &changed,
                              frame.Pixels.data() + size_t(changed.y) * frame.Width + changed.x,
                              frame.Width * 4);
        }
        int width, height;
        if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) return;
        const SDL_Rect area = ToSdl(PictureArea(width, height));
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
            presentation_->RepaintAll();
    }

    void ToggleFullscreen() {
        bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN;
        SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        presentation_->RepaintAll();
    }

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;  // none: the window's surface, scaled by ScaleInto
    SDL_Texture* texture_ = nullptr;
    int textureWidth_ = 0, textureHeight_ = 0;
    std::optional<PixelFormat> surfaceFormat_;  // the window's surface, when it is painted
    std::unique_ptr<WaylandSurface> wayland_;   // that surface on Wayland
    std::unique_ptr<Presentation> presentation_;
    std::vector<SDL_Rect> written_;  // the parts of the surface painted, for SDL
    bool vsync_ = false;
};

// With vsync: the program on a thread of its own at the emulated rate, the window on this one
// presenting the newest picture at each of the display's refreshes (SDL_RenderPresent waits for
// it). Pictures in between are never shown; the program never waits for the display.
int RunPaced(Machine& pc, ProgramEntry entry, Window& window) {
    PictureRelay relay;
    int code = 0;
    std::thread program([&] { code = Run(pc, entry, relay); });
    Picture picture;
    for (bool dismissed = false; !dismissed;) {
        if (relay.TakePicture(picture, std::chrono::milliseconds(5))) window.Show(picture);
        std::optional<int> ended = relay.Ended();
        if (!ended) {
            window.PollKeys(relay);
            continue;
        }
        SetLostDisplayStatus(*ended);
        dismissed = *ended != 0 || TakeBreakSignal();
        SDL_Event event;
        while (!dismissed && SDL_PollEvent(&event)) dismissed = window.Dismisses(event);
    }
    relay.Dismiss();
    program.join();
    return code;
}

// The video subsystem stays up once it has come up, so the window opens on the very display
// that was found here.
bool WindowAvailable() {
    static const bool available = InitVideo();
    return available;
}

// The window's own options, and what they ask of it.
constexpr OptionName Options[] = {{"--fullscreen"}, {"--vsync"}};
struct {
    bool Fullscreen = false;
    bool Vsync = false;  // presents in step with the display's refresh
} Asked;

bool TakeOption(const std::string& name, const std::string&, std::string&) {
    if (name == "--fullscreen") Asked.Fullscreen = true;
    if (name == "--vsync") Asked.Vsync = true;
    return true;
}

int RunWindow(ProgramEntry entry) {
    if (!InitVideo()) {
        std::fprintf(stderr, "cube: cannot open a window: %s\n", SDL_GetError());
        return 1;
    }
    InstallBreakSignals();
    int code;
    {
        RealClock clock;
        Machine pc(clock);
        Window window;
        if (!window.Open(Asked.Fullscreen, Asked.Vsync)) {
            std::fprintf(stderr, "cube: cannot open a window: %s\n", SDL_GetError());
            SDL_Quit();
            return NotStarted;
        }
        SetLostDisplayStatus(255);
        WatchForLostDisplay(window.Handle());
        if (Asked.Vsync && !window.Vsync())
            std::fputs(
                "cube: --vsync: nothing here waits for the display's refresh (nothing does without "
                "a graphics processor); pictures follow the demo's own refresh\n",
                stderr);
        code = window.Vsync() ? RunPaced(pc, entry, window) : Run(pc, entry, window);
    }
    SDL_Quit();
    return code;
}

}  // namespace

const FrontEndEntry WindowEntry{
    .Option = "--window",
    .Options = Options,
    .Take = TakeOption,
    .OptionsAreMine = "--fullscreen and --vsync are for the window, not the terminal",
    .Describe = nullptr,
    .Available = WindowAvailable,
    .Unavailable = "no display to open a window on",
    .Missing = "no display",
    .Run = RunWindow,
};
