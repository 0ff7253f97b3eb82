/*
 * Turns the bytes a terminal sends into PC keystrokes, each a scan code with a character. Feed
 * hands the bytes to libtermkey, Take draws finished keys out of it, and PcKeystroke translates
 * each one, by symbol, function key number or Unicode character. Keys without a PC counterpart are
 * dropped. A sequence that may be incomplete, such as a lone ESC, is held back for WaitTime, so
 * Take has to be called again even when no new bytes arrive.
 */
#include "frontend/terminal_keys.h"

#include <termkey.h>

#include "host/codepage437.h"

namespace {

// Scan codes of the US keyboard's character keys, by ASCII code (0 where there is no key).
constexpr uint8_t AsciiScan[128] = {
    // 00h-1Fh: control characters, see ControlScan
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    // space ! " # $ % & ' ( ) * + , - . /
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,
    // 0-9 : ; < = > ?
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,
    // @ A-O
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    // P-Z [ \ ] ^ _
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,
    // ` a-o
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    // p-z { | } ~ DEL
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29, 0x0E};

constexpr uint8_t Escape = 0x01, Backspace = 0x0E, Tab = 0x0F, Enter = 0x1C;

// Character 0 tells the reader that the key has no character and only the scan code counts.
std::optional<Keystroke> Extended(uint8_t scan) {
    return Keystroke{scan, 0};
}

// The keypad's digits act as the cursor keys they share, as on a PC with Num Lock off, while its
// operators keep their characters. Modifiers don't reach this function, so Ctrl-Enter comes out as
// plain Enter.
std::optional<Keystroke> FromSymbol(TermKeySym sym) {
    switch (sym) {
        case TERMKEY_SYM_ESCAPE:
            return Keystroke{Escape, 27};
        case TERMKEY_SYM_ENTER:
        case TERMKEY_SYM_KPENTER:
            return Keystroke{Enter, 13};
        case TERMKEY_SYM_BACKSPACE:
        // Many terminals send DEL (7Fh) for the Backspace key, so both symbols mean Backspace; the
        // Delete key is TERMKEY_SYM_DELETE below.
        case TERMKEY_SYM_DEL:
            return Keystroke{Backspace, 8};
        case TERMKEY_SYM_TAB:
            return Keystroke{Tab, 9};
        case TERMKEY_SYM_SPACE:
            return Keystroke{0x39, ' '};
        case TERMKEY_SYM_UP:
        case TERMKEY_SYM_KP8:
            return Extended(0x48);
        case TERMKEY_SYM_DOWN:
        case TERMKEY_SYM_KP2:
            return Extended(0x50);
        case TERMKEY_SYM_LEFT:
        case TERMKEY_SYM_KP4:
            return Extended(0x4B);
        case TERMKEY_SYM_RIGHT:
        case TERMKEY_SYM_KP6:
            return Extended(0x4D);
        case TERMKEY_SYM_HOME:
        case TERMKEY_SYM_FIND:
        case TERMKEY_SYM_KP7:
            return Extended(0x47);
        case TERMKEY_SYM_END:
        case TERMKEY_SYM_SELECT:
        case TERMKEY_SYM_KP1:
            return Extended(0x4F);
        case TERMKEY_SYM_PAGEUP:
        case TERMKEY_SYM_KP9:
            return Extended(0x49);
        case TERMKEY_SYM_PAGEDOWN:
        case TERMKEY_SYM_KP3:
            return Extended(0x51);
        case TERMKEY_SYM_INSERT:
        case TERMKEY_SYM_KP0:
            return Extended(0x52);
        case TERMKEY_SYM_DELETE:
        case TERMKEY_SYM_KPPERIOD:
            return Extended(0x53);
        case TERMKEY_SYM_KP5:
            return Extended(0x4C);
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

// Unicode back to code page 437, for the characters above ASCII that it has.
uint8_t ToCp437(long codepoint) {
    if (codepoint >= 0x20 && codepoint < 0x7F) return uint8_t(codepoint);
    // Searches the upper half for the matching character: U+00E9 (é) is found at 82h. The search
    // starts at 80h, so a result of 0 can only mean that the code page lacks the character.
    for (int c = 0x80; c < 0x100; ++c)
        if (Cp437ToUnicode(uint8_t(c)) == char32_t(codepoint)) return uint8_t(c);
    return 0;
}

}  // namespace

// The type decides which member of key.code is valid, so it is looked at before any of them is
// read.
std::optional<Keystroke> PcKeystroke(const TermKeyKey& key) {
    bool ctrl = key.modifiers & TERMKEY_KEYMOD_CTRL, alt = key.modifiers & TERMKEY_KEYMOD_ALT;
    switch (key.type) {
        case TERMKEY_TYPE_KEYSYM:
            return FromSymbol(key.code.sym);
        case TERMKEY_TYPE_FUNCTION: {
            int n = key.code.number;
            // F1 to F10 run from 3Bh to 44h: 3Ah + 1 = 3Bh, 3Ah + 10 = 44h.
            if (n >= 1 && n <= 10) return Extended(uint8_t(0x3A + n));
            // F11 and F12 don't follow on from F10; they are 85h and 86h.
            if (n == 11 || n == 12) return Extended(uint8_t(0x85 + n - 11));
            return std::nullopt;
        }
        case TERMKEY_TYPE_UNICODE: {
            long c = key.code.codepoint;
            if (c >= 0 && c < 0x80) {
                uint8_t scan = AsciiScan[c];
                // Ctrl is tested before Alt and wins when both are held. For Ctrl-C, 'c' is 63h,
                // and 63h & 1Fh = 3, giving scan code 2Eh with character 3; a capital 'C' (43h)
                // gives the same.
                if (ctrl) {
                    // Ctrl with a letter gives its control character, 1..26; Ctrl-C is one of them.
                    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
                        return Keystroke{scan, uint8_t(c & 0x1F)};
                    // Ctrl-@ is Ctrl with the 2 key, and terminals commonly send the same zero
                    // byte for Ctrl-Space, so all of these become the 2 key's scan code with
                    // character 0.
                    if (c == '@' || c == ' ' || c == '2') return Keystroke{0x03, 0};
                    if (c == '[') return Keystroke{0x1A, 27};
                    if (c == '\\') return Keystroke{0x2B, 28};
                    if (c == ']') return Keystroke{0x1B, 29};
                    // The digit shares its key with ^, so either form gives the same keystroke;
                    // likewise - and _ below.
                    if (c == '^' || c == '6') return Keystroke{0x07, 30};
                    if (c == '_' || c == '-') return Keystroke{0x0C, 31};
                    return std::nullopt;
                }
                // Alt with a character key: the PC gives no character, only the key's scan code.
                if (alt) return scan ? Extended(scan) : std::nullopt;
                if (c < 0x20) return std::nullopt;
                // Case shows only in the character: 'a' and 'A' both have scan code 1Eh, with 61h
                // or 41h.
                return Keystroke{scan, uint8_t(c)};
            }
            if (ctrl || alt) return std::nullopt;
            uint8_t cp = ToCp437(c);
            if (!cp) return std::nullopt;
            // No key of the US layout types these, so the scan code is 0, as for a character
            // entered by number with Alt on a PC's keypad.
            return Keystroke{0, cp};
        }
        default:
            return std::nullopt;
    }
}

// The abstract instance has no file descriptor and sees only what Feed pushes. If it can't be
// created, termkey_ is null: Feed then ignores its bytes and Take returns no keys.
KeyDecoder::KeyDecoder(const char* term)
    : termkey_(
          termkey_new_abstract(term ? term : "xterm", TERMKEY_FLAG_UTF8 | TERMKEY_FLAG_CTRLC)) {
    if (termkey_) termkey_set_waittime(termkey_, WaitTime);
}

KeyDecoder::~KeyDecoder() {
    if (termkey_) termkey_destroy(termkey_);
}

void KeyDecoder::Feed(const char* bytes, size_t length) {
    // An empty feed must not reach the reset below, or it would start the wait for a held ESC over
    // again.
    if (!termkey_ || !length) return;
    termkey_push_bytes(termkey_, bytes, length);
    if (heldSince_ >= 0) heldSince_ = -1;  // new bytes settle what was held
}

std::vector<Keystroke> KeyDecoder::Take(int64_t now) {
    std::vector<Keystroke> keys;
    if (!termkey_) return keys;
    TermKeyKey key;
    while (true) {
        TermKeyResult result = termkey_getkey(termkey_, &key);
        if (result == TERMKEY_RES_AGAIN) {
            // Only the first sight of an unfinished sequence sets the time; later calls measure
            // from it. Held since 1000, it is forced out by the first Take at or after 1000 +
            // WaitTime, and until then the bytes stay in libtermkey.
            if (heldSince_ < 0) heldSince_ = now;
            if (now - heldSince_ < WaitTime) break;
            result = termkey_getkey_force(termkey_, &key);
            // -1 means nothing is held, so whatever is left unfinished next gets a full wait of
            // its own.
            heldSince_ = -1;
        }
        if (result != TERMKEY_RES_KEY) break;
        // A key without a PC counterpart is skipped, and the loop goes on to those behind it.
        if (auto pc = PcKeystroke(key)) keys.push_back(*pc);
    }
    return keys;
}
