/*
 * A ring of keystrokes, oldest at head_, is filled by Push and drained by ReadKey, which spreads
 * an extended key over two calls through pending_.
 */
#include "virtual_pc/keyboard.h"

bool Keyboard::Push(Keystroke key) {
    if (paused_) {
        paused_ = false;
        return true;
    }
    if (count_ == Capacity) return false;
    ring_[(head_ + count_) % Capacity] = key;
    ++count_;
    return true;
}

void Keyboard::Discard() {
    head_ = count_ = 0;
    pending_ = false;
    pendingScan_ = 0;
}

uint8_t Keyboard::ReadKey() {
    if (pending_) {
        pending_ = false;
        uint8_t scan = pendingScan_;
        pendingScan_ = 0;
        return scan;
    }
    if (count_ == 0) return 0;
    Keystroke key = ring_[head_];
    head_ = (head_ + 1) % Capacity;
    --count_;
    if (key.Char == 0 && key.Scan != 0) {
        pending_ = true;
        pendingScan_ = key.Scan;
    }
    return key.Char;
}

void Keyboard::RaiseBreak() {
    // Cleared first, or Push would swallow the empty keystroke as the key that ends the pause.
    paused_ = false;
    break_ = true;
    Push({0, 0});
}
