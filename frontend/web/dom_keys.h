// How the page's keyboard events become PC keystrokes: the browser's key names in the terms of
// the table the window uses, and text through the browser's keyboard layout.
#pragma once

#include <string_view>
#include <vector>

#include "frontend/key_table.h"

struct PageKey {
    KeyAction Action;             // a key of the shared table, or None
    std::vector<Keystroke> Text;  // else the characters the key typed, if any
    // The browser has a use of its own for the key (reload, find, back, the address bar, the
    // developer tools, moving the focus): the PC gets it too, but the browser keeps its action.
    bool BrowserKeeps = false;
};

// A keydown event: its `key` value and its modifier keys.
PageKey MapDomKey(std::string_view key, bool ctrl, bool alt, bool shift);
