// What a key press becomes on the PC, apart from any toolkit: the window and the web page both
// name their keys in these terms and share this one table.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "virtual_pc/keyboard.h"

// The keys that type no text of their own, as a toolkit names them.
enum class NamedKey : uint8_t {
    Other,  // a key that types text, or one the PC has no use for
    Escape,
    Enter,
    KeypadEnter,
    Backspace,
    Tab,
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    PageUp,
    PageDown,
    Insert,
    Delete,
    Pause,
    PrintScreen,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
};

struct KeyPress {
    NamedKey Key = NamedKey::Other;
    char32_t Letter = 0;  // 'a'..'z' for a letter key (whatever the shift state), else 0
    bool Ctrl = false, Alt = false, Shift = false;
};

struct KeyAction {
    enum Kind {
        None,              // nothing for the PC (printable keys arrive as text instead)
        Press,             // put Key into the BIOS buffer
        Break,             // Ctrl+Break
        Pause,             // Pause: the PC holds until the next key
        ToggleFullscreen,  // kept by the front end
        Screenshot,        // PrtSc: kept by the front end
    } What = None;
    Keystroke Key{0, 0};
};

// A key pressed. Printable characters are left to the toolkit's text, so that the keyboard
// layout decides them; this handles the keys that produce no text, and Ctrl+letter.
KeyAction MapKey(const KeyPress& press);

// Text typed (UTF-8), as the keystrokes of its code page 437 characters; characters the PC's
// character set lacks are dropped. The scan code is 0, as for a character entered with Alt and
// the numeric keypad.
std::vector<Keystroke> MapText(std::string_view utf8);
