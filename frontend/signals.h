// SIGINT, SIGTERM and SIGHUP become the PC's break request, as Ctrl-Break would.
#pragma once

void InstallBreakSignals();
// True once for each signal that arrived since the last call.
bool TakeBreakSignal();
