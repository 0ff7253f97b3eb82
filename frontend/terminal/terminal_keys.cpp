/*
 * Turns the bytes a terminal sends into pairs of scan code and character. Bytes enter through
 * KeyDecoder::Feed, libtermkey splits them into keys, and Take maps each key with PcKeystroke and
 * collects the results. While Holding is true, Take has to be called again even without new input,
 * since the passing of time is what releases a lone Escape.
 */
#include "frontend/terminal/terminal_keys.h"

#include <termkey.h>

#include "virtual_pc/codepage437.h"
#include "virtual_pc/scan_codes.h"

namespace {

// Character 0 marks a key that has only a scan code.
std::optional<Keystroke> Extended(uint8_t scan) {
    return Keystroke{scan, 0};
}

// Modifiers are not looked at here, so a cursor key with Ctrl gives the same keystroke as without.
// Keypad digits count as the navigation keys they share.
std::optional<Keystroke> FromSymbol(TermKeySym sym) {
    switch (sym) {
        case TERMKEY_SYM_ESCAPE:
            return Keystroke{Scan::Escape, 27};
        case TERMKEY_SYM_ENTER:
        case TERMKEY_SYM_KPENTER:
            return Keystroke{Scan::Enter, 13};
        case TERMKEY_SYM_BACKSPACE:
        // Many terminals send the DEL byte for the Backspace key; the Delete key arrives as
        // TERMKEY_SYM_DELETE.
        case TERMKEY_SYM_DEL:
            return Keystroke{Scan::Backspace, 8};
        case TERMKEY_SYM_TAB:
            return Keystroke{Scan::Tab, 9};
        case TERMKEY_SYM_SPACE:
            return Keystroke{Scan::Space, ' '};
        case TERMKEY_SYM_UP:
        case TERMKEY_SYM_KP8:
            return Extended(Scan::Up);
        case TERMKEY_SYM_DOWN:
        case TERMKEY_SYM_KP2:
            return Extended(Scan::Down);
        case TERMKEY_SYM_LEFT:
        case TERMKEY_SYM_KP4:
            return Extended(Scan::Left);
        case TERMKEY_SYM_RIGHT:
        case TERMKEY_SYM_KP6:
            return Extended(Scan::Right);
        case TERMKEY_SYM_HOME:
        // Some terminals name Home and End by the VT220 keys Find and Select.
        case TERMKEY_SYM_FIND:
        case TERMKEY_SYM_KP7:
            return Extended(Scan::Home);
        case TERMKEY_SYM_END:
        case TERMKEY_SYM_SELECT:
        case TERMKEY_SYM_KP1:
            return Extended(Scan::End);
        case TERMKEY_SYM_PAGEUP:
        case TERMKEY_SYM_KP9:
            return Extended(Scan::PageUp);
        case TERMKEY_SYM_PAGEDOWN:
        case TERMKEY_SYM_KP3:
            return Extended(Scan::PageDown);
        case TERMKEY_SYM_INSERT:
        case TERMKEY_SYM_KP0:
            return Extended(Scan::Insert);
        case TERMKEY_SYM_DELETE:
        case TERMKEY_SYM_KPPERIOD:
            return Extended(Scan::Delete);
        case TERMKEY_SYM_KP5:
            return Extended(Scan::Centre);
        case TERMKEY_SYM_KPPLUS:
            return Keystroke{0x4E, '+'};
        case TERMKEY_SYM_KPMINUS:
            return Keystroke{0x4A, '-'};
        case TERMKEY_SYM_KPMULT:
            return Keystroke{0x37, '*'};
        case TERMKEY_SYM_KPDIV:
            return Keystroke{0x35, '/'};
        default:
            return std::nullopt;
    }
}

}  // namespace

std::optional<Keystroke> PcKeystroke(const TermKeyKey& key) {
    bool ctrl = key.modifiers & TERMKEY_KEYMOD_CTRL, alt = key.modifiers & TERMKEY_KEYMOD_ALT;
    switch (key.type) {
        case TERMKEY_TYPE_KEYSYM:
            return FromSymbol(key.code.sym);
        case TERMKEY_TYPE_FUNCTION: {
            int n = key.code.number;
            if (n >= 1 && n <= 12) return Extended(Scan::Function(n));
            return std::nullopt;
        }
        case TERMKEY_TYPE_UNICODE: {
            long c = key.code.codepoint;
            if (c >= 0 && c < 0x80) {
                uint8_t scan = Scan::OfAscii(char32_t(c));
                // Ctrl is tested before Alt, so with both held the control character wins.
                if (ctrl) {
                    // Ctrl with a letter gives its control character, 1..26; Ctrl-C is one of them.
                    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
                        return Keystroke{scan, uint8_t(c & 0x1F)};
                    // The digits and the minus here stand for the keys that carry @, ^ and _ when
                    // shifted on a US keyboard, so they work without Shift.
                    if (c == '@' || c == ' ' || c == '2') return Keystroke{0x03, 0};
                    if (c == '[') return Keystroke{0x1A, 27};
                    if (c == '\\') return Keystroke{0x2B, 28};
                    if (c == ']') return Keystroke{0x1B, 29};
                    if (c == '^' || c == '6') return Keystroke{0x07, 30};
                    if (c == '_' || c == '-') return Keystroke{0x0C, 31};
                    return std::nullopt;
                }
                // Alt with a character key: the PC gives no character, only the key's scan code.
                if (alt) return scan ? Extended(scan) : std::nullopt;
                if (c < 0x20) return std::nullopt;
                return Keystroke{scan, uint8_t(c)};
            }
            // Characters beyond ASCII are passed on only when typed plainly and present in code
            // page 437. They carry scan code 0, as no key is known for them: é arrives as
            // character 0x82.
            if (ctrl || alt) return std::nullopt;
            uint8_t cp = UnicodeToCp437(char32_t(c));
            if (!cp) return std::nullopt;
            return Keystroke{0, cp};
        }
        default:
            return std::nullopt;
    }
}

// The abstract instance reads no file descriptor; it sees only what Feed pushes. Creating it can
// fail and leave termkey_ null, and then Feed and Take do nothing.
KeyDecoder::KeyDecoder(const char* term)
    : termkey_(
          termkey_new_abstract(term ? term : "xterm", TERMKEY_FLAG_UTF8 | TERMKEY_FLAG_CTRLC)) {
    if (termkey_) termkey_set_waittime(termkey_, WaitTime);
}

KeyDecoder::~KeyDecoder() {
    if (termkey_) termkey_destroy(termkey_);
}

// An empty feed returns early, so it does not restart the wait of a held key.
void KeyDecoder::Feed(const char* bytes, size_t length) {
    if (!termkey_ || !length) return;
    termkey_push_bytes(termkey_, bytes, length);
    if (heldSince_ >= 0) heldSince_ = -1;  // new bytes settle what was held
}

// Times must not be negative, because a heldSince_ below 0 means that nothing is held.
std::vector<Keystroke> KeyDecoder::Take(int64_t now) {
    std::vector<Keystroke> keys;
    if (!termkey_) return keys;
    TermKeyKey key;
    while (true) {
        TermKeyResult result = termkey_getkey(termkey_, &key);
        // The bytes so far could be a whole key or the start of a longer one. An Escape first seen
        // at 1000 is still held at 1030; at 1050 the wait is over and it is forced out as a key.
        // The loop then goes on with any bytes behind it.
        if (result == TERMKEY_RES_AGAIN) {
            if (heldSince_ < 0) heldSince_ = now;
            if (now - heldSince_ < WaitTime) break;
            result = termkey_getkey_force(termkey_, &key);
            heldSince_ = -1;
        }
        if (result != TERMKEY_RES_KEY) break;
        // A key without a PC keystroke is dropped, and the keys after it are still read.
        if (auto pc = PcKeystroke(key)) keys.push_back(*pc);
    }
    return keys;
}
