/*
 * Turns toolkit-neutral key presses and typed text into PC keystrokes. MapKey first picks out the
 * keys the front end acts on and the Ctrl+letter codes, then looks up the remaining named keys;
 * what it does not know yields no action. MapText covers printable characters, so a caller needs
 * both.
 */
#include "frontend/key_table.h"

#include "virtual_pc/codepage437.h"
#include "virtual_pc/scan_codes.h"
#include "virtual_pc/utf8.h"

namespace {

KeyAction Press(uint8_t scan, uint8_t character) {
    return {KeyAction::Press, {scan, character}};
}
// Character 0 marks a key that has only a scan code.
KeyAction Extended(uint8_t scan) {
    return Press(scan, 0);
}

}  // namespace

KeyAction MapKey(const KeyPress& press) {
    const NamedKey key = press.Key;
    if ((key == NamedKey::Enter && press.Alt) || key == NamedKey::F11)
        return {KeyAction::ToggleFullscreen};
    if (key == NamedKey::Pause) return {press.Ctrl ? KeyAction::Break : KeyAction::Pause};
    if (key == NamedKey::PrintScreen) return {KeyAction::Screenshot};
    // Control codes count from 1: Ctrl+C gives 'c' - 'a' + 1 = 3. With Alt held as well, a letter
    // yields no action.
    if (press.Ctrl && !press.Alt && press.Letter >= 'a' && press.Letter <= 'z')
        return Press(Scan::OfAscii(press.Letter), uint8_t(press.Letter - 'a' + 1));
    switch (key) {
        case NamedKey::Escape:
            return Press(Scan::Escape, 27);
        case NamedKey::Enter:
        case NamedKey::KeypadEnter:
            return Press(Scan::Enter, 13);
        case NamedKey::Backspace:
            return Press(Scan::Backspace, 8);
        case NamedKey::Tab:
            return press.Shift ? Extended(Scan::Tab) : Press(Scan::Tab, 9);
        case NamedKey::Up:
            return Extended(Scan::Up);
        case NamedKey::Down:
            return Extended(Scan::Down);
        case NamedKey::Left:
            return Extended(Scan::Left);
        case NamedKey::Right:
            return Extended(Scan::Right);
        case NamedKey::Home:
            return Extended(Scan::Home);
        case NamedKey::End:
            return Extended(Scan::End);
        case NamedKey::PageUp:
            return Extended(Scan::PageUp);
        case NamedKey::PageDown:
            return Extended(Scan::PageDown);
        case NamedKey::Insert:
            return Extended(Scan::Insert);
        case NamedKey::Delete:
            return Extended(Scan::Delete);
        default:
            break;
    }
    // Relies on F1 to F12 being consecutive in NamedKey: F5 gives 4 + 1 = 5. F11 has already
    // returned above.
    if (key >= NamedKey::F1 && key <= NamedKey::F12)
        return Extended(Scan::Function(int(key) - int(NamedKey::F1) + 1));
    return {};
}

std::vector<Keystroke> MapText(std::string_view utf8) {
    std::vector<Keystroke> keys;
    // The loop has no step of its own: NextUtf8 moves i on. Code 0 stands for no match and is
    // skipped.
    for (size_t i = 0; i < utf8.size();)
        if (uint8_t code = UnicodeToCp437(NextUtf8(utf8.data(), utf8.size(), i)))
            keys.push_back({0, code});
    return keys;
}
