// SIGINT, SIGTERM and SIGHUP become the PC's break request, as Ctrl-Break would; one that whoever
// started us ignored (nohup, a shell's background job) stays ignored.
#pragma once

void InstallBreakSignals();
// True once for each signal that arrived since the last call.
bool TakeBreakSignal();

// Sets the signal's handler (a function, SIG_DFL or SIG_IGN), holding back no other signal while
// it runs. Safe in a signal handler, which may put a signal's default action back with it.
void Catch(int signal, void (*handler)(int));
// Catches the signal with the handler, unless it is ignored: then it stays so, as it would have
// been without us.
void CatchUnlessIgnored(int signal, void (*handler)(int));

// A signal that would end the process first removes the temporary files of the open outputs
// (pictures/output_file.h); a file size limit (SIGXFSZ) becomes a failed write.
void RemoveOutputTemporariesOnSignals();
