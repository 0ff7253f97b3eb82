/*
 * Turns one SDL key press into the KeyAction that the shared MapKey chooses. The key code is first
 * matched to a NamedKey, then the letter and the modifier flags are filled in beside it, and
 * MapKey decides from the whole KeyPress. No state is kept between calls.
 */
#include "frontend/window/window_keys.h"

namespace {

// SDL's name for a key in the shared table's terms.
NamedKey Named(SDL_Keycode key) {
    switch (key) {
        case SDLK_ESCAPE:
            return NamedKey::Escape;
        case SDLK_RETURN:
            return NamedKey::Enter;
        case SDLK_KP_ENTER:
            return NamedKey::KeypadEnter;
        case SDLK_BACKSPACE:
            return NamedKey::Backspace;
        case SDLK_TAB:
            return NamedKey::Tab;
        case SDLK_UP:
            return NamedKey::Up;
        case SDLK_DOWN:
            return NamedKey::Down;
        case SDLK_LEFT:
            return NamedKey::Left;
        case SDLK_RIGHT:
            return NamedKey::Right;
        case SDLK_HOME:
            return NamedKey::Home;
        case SDLK_END:
            return NamedKey::End;
        case SDLK_PAGEUP:
            return NamedKey::PageUp;
        case SDLK_PAGEDOWN:
            return NamedKey::PageDown;
        case SDLK_INSERT:
            return NamedKey::Insert;
        case SDLK_DELETE:
            return NamedKey::Delete;
        case SDLK_PAUSE:
            return NamedKey::Pause;
        case SDLK_PRINTSCREEN:
            return NamedKey::PrintScreen;
        case SDLK_F11:
            return NamedKey::F11;
        case SDLK_F12:
            return NamedKey::F12;
        default:
            break;
    }
    // Works by offset, so NamedKey must list F1 to F10 consecutively, as SDL does: SDLK_F3 is 2
    // past SDLK_F1 and gives NamedKey::F1 + 2.
    if (key >= SDLK_F1 && key <= SDLK_F10) return NamedKey(int(NamedKey::F1) + int(key - SDLK_F1));
    return NamedKey::Other;
}

}  // namespace

KeyAction MapKeyDown(SDL_Keycode key, Uint16 modifiers) {
    KeyPress press;
    press.Key = Named(key);
    // Letters have Named's result Other, so this field tells them apart. SDL's codes here are
    // lower case even with Shift held.
    if (key >= SDLK_a && key <= SDLK_z) press.Letter = char32_t(key);
    press.Ctrl = modifiers & KMOD_CTRL;
    press.Alt = modifiers & KMOD_ALT;
    press.Shift = modifiers & KMOD_SHIFT;
    return MapKey(press);
}
