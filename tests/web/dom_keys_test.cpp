// The page's keyboard events against the PC keystrokes the window makes of the same keys, and
// which of them the browser keeps for itself.
#include "frontend/web/dom_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    const char* key;
    bool ctrl, alt, shift;
    KeyAction::Kind what;
    Keystroke press;       // for Press
    std::string text;      // code page 437 characters typed, else empty
    bool browser = false;  // the browser keeps its action for the key
};

TEST(PageKeys, EventsBecomeBiosKeystrokes) {
    const Case cases[] = {
        {"Escape", 0, 0, 0, KeyAction::Press, {0x01, 27}, ""},
        {"Enter", 0, 0, 0, KeyAction::Press, {0x1C, 13}, ""},
        {"Backspace", 0, 0, 0, KeyAction::Press, {0x0E, 8}, ""},
        {"Tab", 0, 0, 0, KeyAction::Press, {0x0F, 9}, "", true},
        {"Tab", 0, 0, 1, KeyAction::Press, {0x0F, 0}, "", true},
        {"ArrowUp", 0, 0, 0, KeyAction::Press, {0x48, 0}, ""},
        {"ArrowLeft", 0, 0, 0, KeyAction::Press, {0x4B, 0}, ""},
        {"PageDown", 0, 0, 0, KeyAction::Press, {0x51, 0}, ""},
        {"Delete", 0, 0, 0, KeyAction::Press, {0x53, 0}, ""},
        {"F1", 0, 0, 0, KeyAction::Press, {0x3B, 0}, "", true},
        {"F10", 0, 0, 0, KeyAction::Press, {0x44, 0}, "", true},
        {"F12", 0, 0, 0, KeyAction::Press, {0x86, 0}, "", true},
        // Ctrl+letter is a control character whatever the shift state; AltGr types text.
        {"a", 1, 0, 0, KeyAction::Press, {0x1E, 1}, "", true},
        {"Z", 1, 0, 1, KeyAction::Press, {0x2C, 26}, "", true},
        {"@", 1, 1, 0, KeyAction::None, {}, "@"},
        {"Pause", 1, 0, 0, KeyAction::Break, {}, ""},
        {"Cancel", 1, 0, 0, KeyAction::Break, {}, ""},
        // The browser's shortcuts reach the PC and keep their action: reload, the address bar,
        // find, back, the developer tools.
        {"F5", 0, 0, 0, KeyAction::Press, {0x3F, 0}, "", true},
        {"r", 1, 0, 0, KeyAction::Press, {0x13, 18}, "", true},
        {"l", 1, 0, 0, KeyAction::Press, {0x26, 12}, "", true},
        {"f", 1, 0, 0, KeyAction::Press, {0x21, 6}, "", true},
        {"ArrowLeft", 0, 1, 0, KeyAction::Press, {0x4B, 0}, "", true},
        {"d", 0, 1, 0, KeyAction::None, {}, "d", true},
        {"Escape", 1, 0, 0, KeyAction::Press, {0x01, 27}, "", true},
        {"Pause", 0, 0, 0, KeyAction::Pause, {}, ""},
        {"PrintScreen", 0, 0, 0, KeyAction::Screenshot, {}, ""},
        {"F11", 0, 0, 0, KeyAction::ToggleFullscreen, {}, ""},
        {"Enter", 0, 1, 0, KeyAction::ToggleFullscreen, {}, ""},
        // Text through the layout, in code page 437; what it lacks is dropped.
        {"a", 0, 0, 0, KeyAction::None, {}, "a"},
        {"A", 0, 0, 1, KeyAction::None, {}, "A"},
        {" ", 0, 0, 0, KeyAction::None, {}, " "},
        {"\xC3\xA9", 0, 0, 0, KeyAction::None, {}, "\x82"},  // é
        {"\xE2\x82\xAC", 0, 0, 0, KeyAction::None, {}, ""},  // the euro sign
        // Keys the browser would act on but the PC takes: the page cancels them.
        {"/", 0, 0, 0, KeyAction::None, {}, "/"},
        {"'", 0, 0, 0, KeyAction::None, {}, "'"},
        {"Backspace", 0, 0, 1, KeyAction::Press, {0x0E, 8}, ""},
        {"1", 1, 0, 0, KeyAction::None, {}, ""},
        // Keys that are names, not text.
        {"Shift", 0, 0, 1, KeyAction::None, {}, ""},
        {"Control", 1, 0, 0, KeyAction::None, {}, ""},
        {"Dead", 0, 0, 0, KeyAction::None, {}, ""},
        {"Unidentified", 0, 0, 0, KeyAction::None, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.ctrl ? " ctrl" : "") + (c.alt ? " alt" : "") +
                     (c.shift ? " shift" : ""));
        PageKey got = MapDomKey(c.key, c.ctrl, c.alt, c.shift);
        EXPECT_EQ(got.Action.What, c.what);
        if (c.what == KeyAction::Press) {
            EXPECT_EQ(got.Action.Key.Scan, c.press.Scan);
            EXPECT_EQ(got.Action.Key.Char, c.press.Char);
        }
        std::string text;
        for (Keystroke k : got.Text) {
            EXPECT_EQ(k.Scan, 0);
            text += char(k.Char);
        }
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(got.BrowserKeeps, c.browser);
    }
}

}  // namespace
