#include "frontend/web/page.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "frontend/web/dom_keys.h"
#include "render/screen.h"

// The page's script: Module.cube* are set by index.html (or by a test that loads the module).
// False when the page did not draw (a hidden page does not), so that the next picture is whole.
EM_JS(bool, cube_js_draw, (const uint8_t* rgba, int width, int height, int x, int y, int w, int h),
      { return Module.cubeDraw ? !!Module.cubeDraw(rgba, width, height, x, y, w, h) : false; });
EM_JS(void, cube_js_frame, (const uint8_t* pixels), {
    if (Module.cubeFrame) Module.cubeFrame(pixels);
});
EM_JS(void, cube_js_output, (const char* text), {
    if (Module.cubeOutput) Module.cubeOutput(UTF8ToString(text));
});
EM_JS(void, cube_js_ended, (int code, const char* text), {
    if (Module.cubeEnded) Module.cubeEnded(code, UTF8ToString(text));
});
EM_JS(void, cube_js_held, (bool held), {
    if (Module.cubeHeld) Module.cubeHeld(held);
});
// Resumes the program once the browser has had its turn (a timer where the page sets no hook).
EM_JS(void, cube_js_yield, (), {
    return Asyncify.handleSleep(function(wakeUp) {
        if (Module.cubeYield)
            Module.cubeYield(wakeUp);
        else
            setTimeout(wakeUp, 0);
    });
});

namespace {

// The canvas's pixels, red, green, blue and alpha: big enough for the text screen.
uint8_t Canvas[TextWidth * TextHeight * 4];
RgbImage Text;

// The mode 13h picture in the canvas, with its colours, for redrawing only what changed.
uint8_t ShownPixels[Picture::Width * Picture::Height];
std::array<uint8_t, 768> ShownDac;
uint32_t Colours[256];  // ShownDac as canvas pixels

bool DrawGraphics(const Picture& picture, bool whole) {
    whole |= picture.Dac != ShownDac;
    if (whole) {  // the DAC seldom changes: not every picture needs its colours again
        const std::array<uint8_t, 768> rgb = ShownPalette(picture.Dac);
        for (int i = 0; i < 256; ++i)
            Colours[i] = 0xFF000000u | uint32_t(rgb[i * 3 + 2]) << 16 |
                         uint32_t(rgb[i * 3 + 1]) << 8 | rgb[i * 3];
    }
    constexpr int Width = Picture::Width, Height = Picture::Height;
    int left = Width, right = -1, top = Height, bottom = -1;
    for (int y = 0; y < Height; ++y) {
        const uint8_t* from = picture.Pixels.data() + y * Width;
        uint8_t* shown = ShownPixels + y * Width;
        PixelSpan span = whole ? PixelSpan{0, Width - 1} : ChangedSpan(shown, from);
        if (span.First > span.Last) continue;
        uint32_t* to = reinterpret_cast<uint32_t*>(Canvas) + y * Width;
        for (int x = span.First; x <= span.Last; ++x) to[x] = Colours[from[x]];
        std::memcpy(shown + span.First, from + span.First, size_t(span.Last - span.First + 1));
        left = std::min<int>(left, span.First), right = std::max<int>(right, span.Last);
        top = std::min(top, y), bottom = y;
    }
    ShownDac = picture.Dac;
    return bottom < 0 ||
           cube_js_draw(Canvas, Width, Height, left, top, right - left + 1, bottom - top + 1);
}

bool DrawText(const Picture& picture, bool cursorOn, bool blinkOn) {
    RenderPicture(picture, cursorOn, blinkOn, Text);
    const uint8_t* from = Text.Pixels.data();
    uint8_t* to = Canvas;
    for (size_t i = 0, n = size_t(Text.Width) * Text.Height; i < n; ++i, from += 3, to += 4) {
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
        to[3] = 0xFF;
    }
    return cube_js_draw(Canvas, Text.Width, Text.Height, 0, 0, Text.Width, Text.Height);
}

}  // namespace

void Page::Show(const Picture& picture) {
    latest_ = &picture;
    changed_ |= picture.Fresh;
    if (picture.Graphics && picture.Fresh) cube_js_frame(picture.Pixels.data());
}

void Page::Present() {
    if (!latest_) return;
    const Picture& picture = *latest_;
    bool cursor = CursorPhase(picture.Refresh), blink = BlinkPhase(picture.Refresh);
    bool phases = !picture.Graphics && (cursor != shownCursor_ || blink != shownBlink_);
    if (shownAny_ && !changed_ && !phases) return;
    bool drawn = picture.Graphics ? DrawGraphics(picture, !shownAny_ || !shownGraphics_)
                                  : DrawText(picture, cursor, blink);
    shownAny_ = drawn;
    shownGraphics_ = picture.Graphics;
    changed_ = false;
    shownCursor_ = cursor;
    shownBlink_ = blink;
}

void Page::PollKeys(Keyboard& keyboard) {
    // In the order typed: a key before Pause stays buffered, the one after it ends the pause.
    for (const Typed& typed : typed_) {
        if (typed.Pause)
            keyboard.PressPause();
        else
            keyboard.Push(typed.Key);  // a full buffer loses keys, as the BIOS's does
    }
    typed_.clear();
    if (break_) keyboard.RaiseBreak();
    break_ = false;
}

void Page::Held(bool held) {
    if (held != held_) cube_js_held(held);
    held_ = held;
}

void Page::Busy() {
    // A few milliseconds of work at a time keep the page answering its visitor.
    constexpr double Slice = 8;
    double now = emscripten_get_now();
    if (now - lastYield_ < Slice) return;
    cube_js_yield();
    lastYield_ = emscripten_get_now();
}

void Page::WaitForKeys() {
    Present();
    if (Yield) Yield(100);
}

void Page::Output(std::string_view text) {
    std::string copy(text);
    cube_js_output(copy.c_str());
}

void Page::Ended(int code, const std::string& textScreen) {
    Present();
    cube_js_ended(code, textScreen.c_str());
}

int Page::KeyDown(std::string_view key, bool ctrl, bool alt, bool shift) {
    PageKey mapped = MapDomKey(key, ctrl, alt, shift);
    // Once the program has ended nobody reads them; a held key must not pile up without end.
    if (typed_.size() >= 64) typed_.clear();
    // A key the browser keeps (Tab to a button, find, copy) is the browser's alone while Pause
    // holds the program, or is about to: it would end the hold.
    bool holding = held_ && !break_;
    for (const Typed& typed : typed_) holding = typed.Pause;
    if (holding && mapped.BrowserKeeps) return KeyIgnored;
    const KeyResult taken = mapped.BrowserKeeps ? KeyShared : KeyTaken;
    switch (mapped.Action.What) {
        case KeyAction::Press:
            typed_.push_back({false, mapped.Action.Key});
            return taken;
        case KeyAction::Pause:
            typed_.push_back({true, {}});
            return KeyTaken;
        case KeyAction::Break:
            break_ = true;
            return KeyTaken;
        case KeyAction::ToggleFullscreen:
            return KeyFullscreen;
        case KeyAction::Screenshot:  // the browser's own screenshot tools serve there
        case KeyAction::None:
            break;
    }
    if (mapped.Text.empty()) return KeyIgnored;
    for (Keystroke key : mapped.Text) typed_.push_back({false, key});
    return taken;
}
