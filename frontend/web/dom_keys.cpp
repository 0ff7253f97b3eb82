#include "frontend/web/dom_keys.h"

namespace {

struct Name {
    std::string_view Dom;
    NamedKey Key;
};

constexpr Name Names[] = {
    {"Escape", NamedKey::Escape},
    {"Esc", NamedKey::Escape},
    {"Enter", NamedKey::Enter},
    {"Backspace", NamedKey::Backspace},
    {"Tab", NamedKey::Tab},
    {"ArrowUp", NamedKey::Up},
    {"ArrowDown", NamedKey::Down},
    {"ArrowLeft", NamedKey::Left},
    {"ArrowRight", NamedKey::Right},
    {"Home", NamedKey::Home},
    {"End", NamedKey::End},
    {"PageUp", NamedKey::PageUp},
    {"PageDown", NamedKey::PageDown},
    {"Insert", NamedKey::Insert},
    {"Delete", NamedKey::Delete},
    {"Pause", NamedKey::Pause},
    {"PrintScreen", NamedKey::PrintScreen},
    {"Cancel", NamedKey::Pause},  // what Ctrl+Pause reports on some systems
    {"F1", NamedKey::F1},
    {"F2", NamedKey::F2},
    {"F3", NamedKey::F3},
    {"F4", NamedKey::F4},
    {"F5", NamedKey::F5},
    {"F6", NamedKey::F6},
    {"F7", NamedKey::F7},
    {"F8", NamedKey::F8},
    {"F9", NamedKey::F9},
    {"F10", NamedKey::F10},
    {"F11", NamedKey::F11},
    {"F12", NamedKey::F12},
};

// One Unicode character in UTF-8: a key that types it (named keys have longer names).
bool OneCharacter(std::string_view key) {
    if (key.empty()) return false;
    unsigned char lead = key[0];
    size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    return key.size() == length;
}

}  // namespace

PageKey MapDomKey(std::string_view key, bool ctrl, bool alt, bool shift) {
    KeyPress press;
    for (const Name& name : Names)
        if (name.Dom == key) press.Key = name.Key;
    if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z')
        press.Letter = char32_t(key[0] - 'A' + 'a');
    if (key.size() == 1 && key[0] >= 'a' && key[0] <= 'z') press.Letter = char32_t(key[0]);
    press.Ctrl = ctrl;
    press.Alt = alt;
    press.Shift = shift;
    PageKey result{MapKey(press), {}};
    // Ctrl with a character is a control key, not text; AltGr (Ctrl with Alt) types text.
    bool altGr = false;
    if (result.Action.What == KeyAction::None && press.Key == NamedKey::Other &&
        OneCharacter(key) && (!ctrl || alt)) {
        result.Text = MapText(key);
        altGr = ctrl && alt;
    }
    // The browser's own keys are Tab, the function keys and what Ctrl or Alt make of a key;
    // those the page acts on itself (Ctrl+Pause, F11, Alt+Enter) and AltGr's text stay the page's.
    const bool function = press.Key >= NamedKey::F1 && press.Key <= NamedKey::F12;
    const bool own = result.Action.What == KeyAction::Press || !result.Text.empty();
    result.BrowserKeeps =
        own && (press.Key == NamedKey::Tab || function || ((ctrl || alt) && !altGr));
    return result;
}
