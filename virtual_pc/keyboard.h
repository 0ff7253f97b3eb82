// The BIOS keyboard buffer and the program's view of it: one character per read, an extended key
// as 0 and then its scan code, the break request of Ctrl-Break, and the Pause key's hold.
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

    // False (and the key is lost) when the buffer is full. While paused, the key ends the pause
    // and is swallowed, as the BIOS does: it never reaches the buffer.
    bool Push(Keystroke key);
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

    // Pause: the BIOS holds the program in the keyboard interrupt until the next key (the
    // machine holds it at its next keyboard poll). Pause again changes nothing; Ctrl-Break ends
    // the pause and is acted on as ever. What was typed before stays in the buffer.
    void PressPause() { paused_ = true; }
    bool Paused() const { return paused_; }

  private:
    Keystroke ring_[Capacity] = {};
    int head_ = 0;
    int count_ = 0;
    uint8_t pendingScan_ = 0;
    bool pending_ = false;
    bool break_ = false;
    bool paused_ = false;
};
