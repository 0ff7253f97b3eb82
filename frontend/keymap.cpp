/*
 * Translates SDL key events and typed UTF-8 into PC keystrokes. MapKeyDown tests the key
 * combinations before the plain keys, because Enter with Alt must not reach the Enter case of the
 * switch. Printable keys without Ctrl yield no action there and are expected as text through
 * MapText.
 */
#include "frontend/keymap.h"

#include "host/codepage437.h"
#include "host/pc_keys.h"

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
    if ((key == SDLK_RETURN && alt) || key == SDLK_F11) return {KeyAction::ToggleFullscreen};
    if (key == SDLK_PAUSE) return {ctrl ? KeyAction::Break : KeyAction::Pause};
    // SDL's letter key codes are the lower-case ASCII values, so Ctrl+A gives 1 and Ctrl+Z gives
    // 26.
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
    // The range stops at F10 because F11 returned earlier and F12 has its own case.
    if (key >= SDLK_F1 && key <= SDLK_F10) return Extended(Scan::Function(int(key - SDLK_F1) + 1));
    return {};
}

std::vector<Keystroke> MapText(std::string_view utf8) {
    std::vector<Keystroke> keys;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char lead = utf8[i];
        if (lead >= 0x80 && lead < 0xC0) {  // a stray continuation byte
            ++i;
            continue;
        }
        // The lead byte gives the length of the sequence.
        int length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // Keeps the payload bits of the lead byte. For the bytes C3 A9, length is 2 and the mask
        // 1F, leaving 3; the next byte adds 29 hex, and 3 << 6 | 29 makes E9, the letter é.
        char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
        // The bound on i + k keeps a sequence cut short from being read past the end.
        for (int k = 1; k < length && i + k < utf8.size(); ++k) c = c << 6 | (utf8[i + k] & 0x3F);
        i += length;
        if (uint8_t code = UnicodeToCp437(c)) keys.push_back({0, code});
    }
    return keys;
}
