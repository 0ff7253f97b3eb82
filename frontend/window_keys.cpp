/*
 * Sorts key presses into those the front end keeps, those that carry a character, and extended
 * ones whose character is 0. MapKeyDown tests special keys and combinations before its switch, so
 * the order of the tests decides what a modified key does. A key it does not recognise gives the
 * empty action; MapText builds keystrokes from typed text instead.
 */
#include "frontend/window_keys.h"

#include "pc/codepage437.h"
#include "pc/scan_codes.h"
#include "pc/utf8.h"

namespace {

KeyAction Press(uint8_t scan, uint8_t character) {
    return {KeyAction::Press, {scan, character}};
}
KeyAction Extended(uint8_t scan) {
    return Press(scan, 0);
}

}  // namespace

KeyAction MapKeyDown(SDL_Keycode key, Uint16 modifiers) {
    const bool ctrl = modifiers & KMOD_CTRL, alt = modifiers & KMOD_ALT,
               shift = modifiers & KMOD_SHIFT;
    // Must come before the switch, which would turn Alt+Enter into a plain Enter.
    if ((key == SDLK_RETURN && alt) || key == SDLK_F11) return {KeyAction::ToggleFullscreen};
    if (key == SDLK_PAUSE) return {ctrl ? KeyAction::Break : KeyAction::Pause};
    if (key == SDLK_PRINTSCREEN) return {KeyAction::Screenshot};
    // SDL's letter keycodes are consecutive, so Ctrl+C gives 'c' - 'a' + 1 = 3. With Alt down as
    // well, a letter falls through to the empty action.
    if (ctrl && !alt && key >= SDLK_a && key <= SDLK_z)
        return Press(Scan::OfAscii(char32_t(key)), uint8_t(key - SDLK_a + 1));
    switch (key) {
        case SDLK_ESCAPE:
            return Press(Scan::Escape, 27);
        case SDLK_RETURN:
            return Press(Scan::Enter, 13);
        case SDLK_KP_ENTER:
            return Press(Scan::Enter, 13);
        case SDLK_BACKSPACE:
            return Press(Scan::Backspace, 8);
        case SDLK_TAB:
            return shift ? Extended(Scan::Tab) : Press(Scan::Tab, 9);
        case SDLK_UP:
            return Extended(Scan::Up);
        case SDLK_DOWN:
            return Extended(Scan::Down);
        case SDLK_LEFT:
            return Extended(Scan::Left);
        case SDLK_RIGHT:
            return Extended(Scan::Right);
        case SDLK_HOME:
            return Extended(Scan::Home);
        case SDLK_END:
            return Extended(Scan::End);
        case SDLK_PAGEUP:
            return Extended(Scan::PageUp);
        case SDLK_PAGEDOWN:
            return Extended(Scan::PageDown);
        case SDLK_INSERT:
            return Extended(Scan::Insert);
        case SDLK_DELETE:
            return Extended(Scan::Delete);
        case SDLK_F12:
            return Extended(Scan::F12);
        default:
            break;
    }
    // F11 has already returned and F12 has its own case; F5 gives Scan::Function(5).
    if (key >= SDLK_F1 && key <= SDLK_F10) return Extended(Scan::Function(int(key - SDLK_F1) + 1));
    return {};
}

std::vector<Keystroke> MapText(std::string_view utf8) {
    std::vector<Keystroke> keys;
    // The loop has no step of its own: NextUtf8 must move i on.
    for (size_t i = 0; i < utf8.size();)
        if (uint8_t code = UnicodeToCp437(NextUtf8(utf8.data(), utf8.size(), i)))
            keys.push_back({0, code});
    return keys;
}
