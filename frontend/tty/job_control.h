// The signals that would end or stop the process while it holds the terminal. The terminal is
// handed back first each time; then an ending signal ends the process as it would have, and a
// stop signal stops it. After a continue, TakeContinued tells the holder to take it up again.
#pragma once

// restore: puts the terminal back as it was found; called from signal handlers, so it may only
// use async-signal-safe calls. The break signals (INT, TERM, HUP) are not among these: they
// stay the PC's break request.
void CatchEndingAndStopSignals(void (*restore)());
void ReleaseEndingAndStopSignals();

// True once after each continue (SIGCONT), whether or not the stop was ours, and after a stop of
// ours that the kernel discarded.
bool TakeContinued();
