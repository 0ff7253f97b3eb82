/*
 * Sets what signals do to the process. Break signals only set a flag, which TakeBreakSignal clears
 * when the program's loop asks for it, so no real work happens inside the handler.
 */
#include "frontend/signals.h"

#include <csignal>
#include <initializer_list>

#include "pictures/output_file.h"

namespace {
volatile std::sig_atomic_t Pending = 0;
void OnSignal(int) {
    Pending = 1;
}
}  // namespace

void Catch(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

void CatchUnlessIgnored(int signal, void (*handler)(int)) {
    struct sigaction now {};
    // A null new action makes sigaction only report the present one, so looking changes nothing.
    if (sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) return;
    Catch(signal, handler);
}

void RemoveOutputTemporariesOnSignals() {
    for (int signal : OutputFile::EndingSignals)
        CatchUnlessIgnored(signal, OutputFile::RemoveTemporariesThenEnd);
    // With the signal ignored, a write past the limit returns EFBIG instead of ending the process.
    Catch(SIGXFSZ, SIG_IGN);
}

void InstallBreakSignals() {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) CatchUnlessIgnored(signal, OnSignal);
}

bool TakeBreakSignal() {
    if (!Pending) return false;
    Pending = 0;
    return true;
}
