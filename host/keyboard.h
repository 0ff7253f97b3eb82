// The BIOS keyboard buffer and the program's view of it: one character per read, an extended key
// as 0 and then its scan code, and the break request of Ctrl-Break.
#pragma once

#include <cstdint>

struct Keystroke {
    uint8_t Scan;
    uint8_t Char;  // 0 for an extended key
};

class Keyboard {
public:
    // The BIOS ring has 16 slots and keeps one free: 15 keystrokes wait at most.
    static constexpr int Capacity = 15;

    bool Push(Keystroke key);  // false (and the key is lost) when the buffer is full
    int Waiting() const { return count_; }
    void Discard();

    bool KeyPressed() const { return pending_ || count_ > 0; }
    // Takes the next character; 0 with nothing waiting.
    uint8_t ReadKey();

    // Ctrl-Break: the handler only records it, and the BIOS puts an empty keystroke in the buffer
    // so that whoever polls reads a character and sees the request.
    void RaiseBreak();
    bool BreakPending() const { return break_; }
    void ClearBreak() { break_ = false; }

private:
    Keystroke ring_[Capacity] = {};
    int head_ = 0;
    int count_ = 0;
    uint8_t pendingScan_ = 0;
    bool pending_ = false;
    bool break_ = false;
};
