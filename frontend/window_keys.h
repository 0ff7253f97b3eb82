// How the window's keys become PC keystrokes. A pure function of SDL's key and modifiers, so it
// can be checked without a display.
#pragma once

#include <SDL_keycode.h>

#include <string_view>
#include <vector>

#include "host/keyboard.h"

struct KeyAction {
    enum Kind {
        None,              // nothing for the PC (printable keys arrive as text input instead)
        Press,             // put Key into the BIOS buffer
        Break,             // Ctrl+Break
        Pause,             // Pause: the PC holds until the next key
        ToggleFullscreen,  // kept by the front end
        Screenshot,        // PrtSc: kept by the front end
    } What = None;
    Keystroke Key{0, 0};
};

// A key pressed in the window. Printable characters are left to SDL's text input, so that the
// keyboard layout decides them; this handles the keys that produce no text.
KeyAction MapKeyDown(SDL_Keycode key, Uint16 modifiers);

// Text typed in the window (UTF-8), as the keystrokes of its code page 437 characters; characters
// the PC's character set lacks are dropped. The scan code is 0, as for a character entered with
// Alt and the numeric keypad.
std::vector<Keystroke> MapText(std::string_view utf8);
