// SIGINT, SIGTERM and SIGHUP become the PC's break request, as Ctrl-Break would; one that whoever
// started us ignored (nohup, a shell's background job) stays ignored.
#pragma once

void InstallBreakSignals();
// True once for each signal that arrived since the last call.
bool TakeBreakSignal();

// Catches the signal with the handler, unless it is ignored: then it stays so, as it would have
// been without us.
void CatchUnlessIgnored(int signal, void (*handler)(int));
