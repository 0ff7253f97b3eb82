// The terminal on standard input while a front end reads its keys: held in raw modes, the modes
// it had kept to be put back however the run ends, and whether it is ours (job control).
#pragma once

// The terminal's file descriptor: standard input.
constexpr int TtyInput = 0;

// Keys as they are typed: no line editing, no echo, no signals from Ctrl-C or Ctrl-Z (the PC
// reads them as characters), no flow control, reads that never wait. The modes found are kept
// the first time, and again once they have been put back.
bool EnterRawModes();

// Puts the modes found back, if raw modes were entered. Safe in a signal handler.
void LeaveRawModes();
bool InRawModes();

// Whether this process is in the terminal's foreground: only then may it take the terminal.
bool InForeground();
