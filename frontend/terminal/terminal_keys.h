// Keys typed in a terminal, as the PC's keyboard would have delivered them. The bytes go through
// libtermkey so that a lone Escape is told apart from the start of an escape sequence.
#pragma once

#include <termkey.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "virtual_pc/keyboard.h"

// The BIOS keystroke for a decoded key: the character with its key's scan code, or 0 and the scan
// code for a key without a character. Nothing for keys a PC keyboard has no keystroke for.
std::optional<Keystroke> PcKeystroke(const TermKeyKey& key);

// Terminals send no Pause key. Ctrl-S, with which a terminal stops its output, stands in for it:
// it pauses the PC and never reaches it as a character.
constexpr bool IsPauseKey(const Keystroke& key) {
    return key.Char == 0x13 && key.Scan == 0x1F;
}

class KeyDecoder {
  public:
    // term: the terminal's name ($TERM), for its key sequences.
    explicit KeyDecoder(const char* term);
    ~KeyDecoder();
    KeyDecoder(const KeyDecoder&) = delete;
    KeyDecoder& operator=(const KeyDecoder&) = delete;

    void Feed(const char* bytes, size_t length);
    // The keystrokes complete by time now (milliseconds, any monotonic origin). An Escape that may
    // still begin a sequence is held until no more bytes came for the wait time.
    std::vector<Keystroke> Take(int64_t now);
    bool Holding() const { return heldSince_ >= 0; }

    static constexpr int WaitTime = 50;  // ms

  private:
    TermKey* termkey_;
    int64_t heldSince_ = -1;
};
