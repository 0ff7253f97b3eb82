/*
 * Passes pictures one way and keys the other between two threads, with all shared state under one
 * mutex. Pictures overwrite each other while keys queue up until the next poll. At the end,
 * AfterEnd publishes the exit code and keeps the machine's display running until Dismiss.
 */
#include "frontend/window/window_picture_relay.h"

#include <cstdio>

#include "frontend/standard_streams.h"

void PictureRelay::Show(const Picture& picture) {
    std::lock_guard lock(mutex_);
    waiting_ = picture;
    fresh_ = true;
    changed_.notify_all();
}

void PictureRelay::PollKeys(Keyboard& keyboard) {
    std::lock_guard lock(mutex_);
    // In the order typed: a key before Pause stays buffered, the one after it ends the pause.
    for (const Typed& typed : keys_) {
        if (typed.Pause)
            keyboard.PressPause();
        else
            keyboard.Push(typed.Key);
    }
    keys_.clear();
    // Break is a flag, not a queue entry: it is raised after the typed keys, and several between
    // two polls count as one.
    if (break_) keyboard.RaiseBreak();
    break_ = false;
}

void PictureRelay::Output(std::string_view text) {
    WriteDemoOutput(stdout, text);
}

int PictureRelay::AfterEnd(Machine& pc, int code) {
    std::unique_lock lock(mutex_);
    ended_ = code;
    changed_.notify_all();
    while (!dismissed_) {
        // Unlocked so that the other thread can get in during CatchUp; mutex_ is not recursive, so
        // a Show called from inside it would deadlock.
        lock.unlock();
        pc.vga.CatchUp();
        lock.lock();
        // A blink phase lasts 16 refreshes: a tenth of that is soon enough.
        changed_.wait_for(lock, std::chrono::milliseconds(20), [&] { return dismissed_; });
    }
    return code;
}

bool PictureRelay::TakePicture(Picture& picture, std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    // Other notifications wake this too, so fresh_ is tested again; on a timeout picture is left
    // untouched.
    changed_.wait_for(lock, wait, [&] { return fresh_; });
    if (!fresh_) return false;
    picture = waiting_;
    fresh_ = false;
    return true;
}

void PictureRelay::Push(Keystroke key) {
    std::lock_guard lock(mutex_);
    keys_.push_back({false, key});
}

void PictureRelay::PressPause() {
    std::lock_guard lock(mutex_);
    keys_.push_back({true, {}});
}

void PictureRelay::RaiseBreak() {
    std::lock_guard lock(mutex_);
    break_ = true;
}

std::optional<int> PictureRelay::Ended() {
    std::lock_guard lock(mutex_);
    return ended_;
}

void PictureRelay::Dismiss() {
    std::lock_guard lock(mutex_);
    dismissed_ = true;
    changed_.notify_all();
}
