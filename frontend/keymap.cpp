#include "frontend/keymap.h"

#include "host/codepage437.h"

namespace {

// BIOS scan codes of the letters A..Z on the PC keyboard.
constexpr uint8_t LetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                    0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                    0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

KeyAction Press(uint8_t scan, uint8_t character) {
    return {KeyAction::Press, {scan, character}};
}
KeyAction Extended(uint8_t scan) {
    return Press(scan, 0);
}

uint8_t FromUnicode(char32_t c) {
    if (c >= 0x20 && c < 0x7F) return uint8_t(c);
    for (int code = 1; code < 256; ++code)
        if (Cp437ToUnicode(uint8_t(code)) == c) return uint8_t(code);
    return 0;
}

}  // namespace

KeyAction MapKeyDown(SDL_Keycode key, Uint16 modifiers) {
    const bool ctrl = modifiers & KMOD_CTRL, alt = modifiers & KMOD_ALT,
               shift = modifiers & KMOD_SHIFT;
    if ((key == SDLK_RETURN && alt) || key == SDLK_F11) return {KeyAction::ToggleFullscreen};
    if (key == SDLK_PAUSE && ctrl) return {KeyAction::Break};
    if (ctrl && !alt && key >= SDLK_a && key <= SDLK_z)
        return Press(LetterScan[key - SDLK_a], uint8_t(key - SDLK_a + 1));
    switch (key) {
        case SDLK_ESCAPE:
            return Press(0x01, 27);
        case SDLK_RETURN:
            return Press(0x1C, 13);
        case SDLK_KP_ENTER:
            return Press(0x1C, 13);
        case SDLK_BACKSPACE:
            return Press(0x0E, 8);
        case SDLK_TAB:
            return shift ? Extended(0x0F) : Press(0x0F, 9);
        case SDLK_UP:
            return Extended(0x48);
        case SDLK_DOWN:
            return Extended(0x50);
        case SDLK_LEFT:
            return Extended(0x4B);
        case SDLK_RIGHT:
            return Extended(0x4D);
        case SDLK_HOME:
            return Extended(0x47);
        case SDLK_END:
            return Extended(0x4F);
        case SDLK_PAGEUP:
            return Extended(0x49);
        case SDLK_PAGEDOWN:
            return Extended(0x51);
        case SDLK_INSERT:
            return Extended(0x52);
        case SDLK_DELETE:
            return Extended(0x53);
        case SDLK_F12:
            return Extended(0x86);
        default:
            break;
    }
    if (key >= SDLK_F1 && key <= SDLK_F10) return Extended(uint8_t(0x3B + (key - SDLK_F1)));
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
        int length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (int k = 1; k < length && i + k < utf8.size(); ++k) c = c << 6 | (utf8[i + k] & 0x3F);
        i += length;
        if (uint8_t code = FromUnicode(c)) keys.push_back({0, code});
    }
    return keys;
}
