// The terminal `cube` was started from: its output, its size, and putting it back as it was
// found however the run ends, even on a crash (its modes are frontend/tty's).
#pragma once

#include <atomic>
#include <csignal>
#include <cstddef>

#include "frontend/terminal/terminal_draw.h"

// What has to be put back, kept where the crash handler can reach it.
struct TerminalState {
    int output = -1;
    bool ownOutput = false;
    volatile std::sig_atomic_t alternateScreen = 0;
    volatile std::sig_atomic_t cursorHidden = 0;
    std::atomic<bool> restored{false};  // from then on nothing more is drawn
};
extern TerminalState Tty;

// Set by SIGWINCH on whichever thread takes it.
extern std::atomic<bool> Resized;

// Opens a description of the terminal of our own for output, so that making it non-blocking
// touches no one else's; standard output when that cannot be done.
void OpenTerminalOutput();
void CloseTerminalOutput();

// Writes everything unless the terminal stays blocked past the deadline, gives up, or `abandon`
// is set; only async-signal-safe calls, so the crash handler can use it too.
bool WriteAll(int fd, const char* data, size_t length, int timeoutMs,
              const std::atomic<bool>* abandon = nullptr);

// Puts the terminal back: out of the alternate screen, colours reset, cursor shown, the
// original modes. Safe in a signal handler.
void RestoreTerminal();

// Every signal that ends or stops the process restores the terminal first
// (frontend/tty/job_control.h); SIGWINCH sets Resized.
void InstallTerminalSignals();
void RemoveTerminalSignals();

// The terminal's size now.
TerminalSize MeasureTerminal();
