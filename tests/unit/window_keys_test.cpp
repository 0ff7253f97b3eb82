// The window's keys as PC keystrokes.
#include "frontend/window/window_keys.h"

#include <gtest/gtest.h>

namespace {

// Runs tables of SDL input through the two ways a key can become a keystroke: MapKeyDown for
// key-down events and MapText for typed text. They divide the keyboard between them. A plain or
// shifted character key gives None as a key down because it arrives as text, and answering both
// would type it twice. Letters held with Ctrl, and keys such as the arrows, are answered at the
// key down.
TEST(WindowKeys, KeysBecomeBiosKeystrokes) {
    using K = KeyAction;
    // The character is the control code where the key has one, and 0 where the scan code alone
    // tells the key, as for the arrows or Shift+Tab. Ctrl with a letter gives its place in the
    // alphabet, Shift or not: Z is 26. Ctrl also turns Pause into a break, while Ctrl+C stays a
    // press with character 3.
    struct Case {
        const char* name;
        SDL_Keycode key;
        Uint16 mod;
        K::Kind what;
        uint8_t scan, character;
    } cases[] = {
        {"Escape", SDLK_ESCAPE, KMOD_NONE, K::Press, 0x01, 27},
        {"Enter", SDLK_RETURN, KMOD_NONE, K::Press, 0x1C, 13},
        {"keypad Enter", SDLK_KP_ENTER, KMOD_NONE, K::Press, 0x1C, 13},
        {"Backspace", SDLK_BACKSPACE, KMOD_NONE, K::Press, 0x0E, 8},
        {"Tab", SDLK_TAB, KMOD_NONE, K::Press, 0x0F, 9},
        {"Shift+Tab", SDLK_TAB, KMOD_LSHIFT, K::Press, 0x0F, 0},
        {"Ctrl+A", SDLK_a, KMOD_LCTRL, K::Press, 0x1E, 1},
        {"Ctrl+C is an ordinary key", SDLK_c, KMOD_RCTRL, K::Press, 0x2E, 3},
        {"Ctrl+Shift+Z", SDLK_z, KMOD_LCTRL | KMOD_LSHIFT, K::Press, 0x2C, 26},
        {"Up", SDLK_UP, KMOD_NONE, K::Press, 0x48, 0},
        {"Down", SDLK_DOWN, KMOD_NONE, K::Press, 0x50, 0},
        {"Left", SDLK_LEFT, KMOD_NONE, K::Press, 0x4B, 0},
        {"Right", SDLK_RIGHT, KMOD_NONE, K::Press, 0x4D, 0},
        {"Home", SDLK_HOME, KMOD_NONE, K::Press, 0x47, 0},
        {"End", SDLK_END, KMOD_NONE, K::Press, 0x4F, 0},
        {"PgUp", SDLK_PAGEUP, KMOD_NONE, K::Press, 0x49, 0},
        {"PgDn", SDLK_PAGEDOWN, KMOD_NONE, K::Press, 0x51, 0},
        {"Insert", SDLK_INSERT, KMOD_NONE, K::Press, 0x52, 0},
        {"Delete", SDLK_DELETE, KMOD_NONE, K::Press, 0x53, 0},
        {"F1", SDLK_F1, KMOD_NONE, K::Press, 0x3B, 0},
        {"F10", SDLK_F10, KMOD_NONE, K::Press, 0x44, 0},
        {"F12", SDLK_F12, KMOD_NONE, K::Press, 0x86, 0},
        {"Ctrl+Pause", SDLK_PAUSE, KMOD_LCTRL, K::Break, 0, 0},
        {"Pause alone", SDLK_PAUSE, KMOD_NONE, K::Pause, 0, 0},
        {"Shift+Pause", SDLK_PAUSE, KMOD_LSHIFT, K::Pause, 0, 0},
        {"Alt+Enter", SDLK_RETURN, KMOD_LALT, K::ToggleFullscreen, 0, 0},
        {"F11", SDLK_F11, KMOD_NONE, K::ToggleFullscreen, 0, 0},
        {"PrtSc", SDLK_PRINTSCREEN, KMOD_NONE, K::Screenshot, 0, 0},
        {"Shift+PrtSc", SDLK_PRINTSCREEN, KMOD_LSHIFT, K::Screenshot, 0, 0},
        {"a letter comes as text", SDLK_a, KMOD_NONE, K::None, 0, 0},
        {"so does a shifted digit", SDLK_1, KMOD_LSHIFT, K::None, 0, 0},
        {"a lone modifier", SDLK_LSHIFT, KMOD_LSHIFT, K::None, 0, 0},
    };
    for (const Case& c : cases) {
        KeyAction action = MapKeyDown(c.key, c.mod);
        EXPECT_EQ(action.What, c.what) << c.name;
        // Only a press carries a keystroke to compare; the zeros in the other rows are fillers.
        if (c.what != K::Press) continue;
        EXPECT_EQ(action.Key.Scan, c.scan) << c.name;
        EXPECT_EQ(action.Key.Char, c.character) << c.name;
    }
}

TEST(WindowKeys, TextBecomesCodePage437Characters) {
    // Characters are counted after decoding, not by bytes: the five bytes of the third accented
    // row give two. What has no place in the set is dropped without a substitute, so the list may
    // be empty.
    struct Case {
        const char* utf8;
        std::vector<uint8_t> characters;
    } cases[] = {
        {"a", {'a'}},
        {"Q~ ", {'Q', '~', ' '}},
        {"\xC3\xA9", {0x82}},                    // é
        {"\xC3\x9F\xE2\x96\x88", {0xE1, 0xDB}},  // ß, full block
        {"\xE2\x82\xAC", {}},                    // the euro sign is not in the set
        {"\xF0\x9F\x98\x80x", {'x'}},            // nor is an emoji; what follows survives
        {"\x80y", {'y'}},                        // a stray continuation byte
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> got;
        for (Keystroke key : MapText(c.utf8)) {
            EXPECT_EQ(key.Scan, 0) << c.utf8;
            got.push_back(key.Char);
        }
        // Compared after the loop so that a row expecting no keystrokes is checked too.
        EXPECT_EQ(got, c.characters) << c.utf8;
    }
}

}  // namespace
