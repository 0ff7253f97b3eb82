#include "frontend/signals.h"

#include <csignal>
#include <initializer_list>

namespace {
volatile std::sig_atomic_t Pending = 0;
void OnSignal(int) {
    Pending = 1;
}
}  // namespace

void CatchUnlessIgnored(int signal, void (*handler)(int)) {
    struct sigaction now {};
    if (sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

void InstallBreakSignals() {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) CatchUnlessIgnored(signal, OnSignal);
}

bool TakeBreakSignal() {
    if (!Pending) return false;
    Pending = 0;
    return true;
}
