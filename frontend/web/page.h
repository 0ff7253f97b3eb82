// The web front end: the virtual PC's pictures drawn into the page's canvas, the page's keys fed
// to its keyboard, its output and its end handed to the page's script.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "virtual_pc/keyboard.h"
#include "virtual_pc/vga.h"

class Page {
  public:
    // The picture of each refresh.
    void Show(const Picture& picture);
    // The program polls the keyboard: the keys typed since (Pause among them), and a break.
    void PollKeys(Keyboard& keyboard);
    // Whether Pause holds the program after this poll; the page shows a sign while it does.
    void Held(bool held);
    // A pass of the frame loop on the virtual clock, which never sleeps: now and then the
    // browser gets control for a moment, so that a long run does not freeze the page.
    void Busy();
    // While Pause holds the program: the page shows what it shows and the browser gets control
    // back until a key may have come.
    void WaitForKeys();
    // What the program writes to its standard output stream.
    void Output(std::string_view text);
    // The program has ended and the display has shown what it left.
    void Ended(int code, const std::string& textScreen);

    // Draws the newest picture into the canvas, if it differs from the one there.
    void Present();

    // A keydown event of the page (its on-screen Esc button sends one too); what the page
    // should do with the event, a KeyResult.
    int KeyDown(std::string_view key, bool ctrl, bool alt, bool shift);

    // Gives control back to the browser for at most this many milliseconds.
    std::function<void(double milliseconds)> Yield;

  private:
    const Picture* latest_ = nullptr;
    bool changed_ = false;
    bool shownCursor_ = false, shownBlink_ = false, shownAny_ = false, shownGraphics_ = false;
    bool held_ = false;
    double lastYield_ = 0;  // ms
    struct Typed {
        bool Pause;  // the Pause key, else Key
        Keystroke Key;
    };
    std::vector<Typed> typed_;
    bool break_ = false;
};

// What KeyDown tells the page about the event.
enum KeyResult : int {
    KeyIgnored = 0,     // leave it to the browser
    KeyTaken = 1,       // the PC took it: no default action
    KeyFullscreen = 2,  // toggle full screen (from within the event, as browsers require)
    KeyShared = 3,      // the PC took it, and the browser keeps its own action for it
};
