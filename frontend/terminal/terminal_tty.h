// The terminal `cube` was started from: its modes, its size, and putting it back as it was
// found however the run ends, even on a crash.
#pragma once

#include <termios.h>

#include <atomic>
#include <csignal>
#include <cstddef>

#include "frontend/terminal/terminal_draw.h"

// What has to be put back, kept where the crash handler can reach it.
struct TerminalState {
    int input = 0;
    int output = -1;
    bool ownOutput = false;
    termios modes{};
    volatile std::sig_atomic_t rawModes = 0;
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

// Keys as they are typed: no line editing, no echo, no signals from Ctrl-C or Ctrl-Z (the PC
// reads them as characters), no flow control, reads that never wait.
bool EnterRawModes();

// Puts the terminal back: out of the alternate screen, colours reset, cursor shown, the
// original modes. Safe in a signal handler.
void RestoreTerminal();

// Every signal that ends or stops the process restores the terminal first (terminal_signals.h);
// SIGWINCH sets Resized.
void InstallTerminalSignals();
void RemoveTerminalSignals();

// The terminal's size now.
TerminalSize MeasureTerminal();
