#include "frontend/signals.h"

#include <csignal>
#include <initializer_list>

namespace {
volatile std::sig_atomic_t Pending = 0;
void OnSignal(int) {
    Pending = 1;
}
}  // namespace

void InstallBreakSignals() {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

bool TakeBreakSignal() {
    if (!Pending) return false;
    Pending = 0;
    return true;
}
