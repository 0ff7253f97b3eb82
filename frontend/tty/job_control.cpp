#include "frontend/tty/job_control.h"

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <vector>

#include "frontend/signals.h"

namespace {

void (*Restore)() = nullptr;
std::atomic<bool> Continued{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set in a signal handler");

// Every signal whose default action ends the process, but the break signals. SIGKILL cannot be
// caught: nothing can be put back after it.
std::vector<int> Ending() {
    std::vector<int> list = {SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1,
                             SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGSTKFLT, SIGXCPU, SIGXFSZ,
                             SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) list.push_back(s);
    return list;
}
const std::vector<int>& EndingList() {
    static const std::vector<int> list = Ending();
    return list;
}

constexpr int StopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

std::vector<int> Handled() {
    std::vector<int> all = EndingList();
    all.insert(all.end(), std::begin(StopSignals), std::end(StopSignals));
    all.push_back(SIGCONT);
    return all;
}
std::vector<struct sigaction> Previous;

void Unblock(int signal) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void OnEnding(int signal) {
    if (Restore) Restore();
    // Raised again with its default action, the signal ends the process as it would have.
    Catch(signal, SIG_DFL);
    Unblock(signal);
    raise(signal);
}

void OnStop(int signal) {
    int saved = errno;
    if (Restore) Restore();
    // Stopped by the very signal, so the shell reports the stop as it would have.
    Catch(signal, SIG_DFL);
    Unblock(signal);
    raise(signal);
    // Here after the continue; or at once, when the kernel discarded the stop (a process group
    // with no job-control shell to continue it is never stopped). Either way the terminal was
    // handed back and is to be taken up again.
    Catch(signal, OnStop);
    Continued = true;
    errno = saved;
}

void OnContinue(int) {
    Continued = true;
}

}  // namespace

void CatchEndingAndStopSignals(void (*restore)()) {
    Restore = restore;
    Continued = false;
    const std::vector<int> all = Handled();
    Previous.resize(all.size());
    for (size_t i = 0; i < all.size(); ++i) sigaction(all[i], nullptr, &Previous[i]);
    for (int signal : EndingList()) CatchUnlessIgnored(signal, OnEnding);
    for (int signal : StopSignals) CatchUnlessIgnored(signal, OnStop);
    Catch(SIGCONT, OnContinue);
}

void ReleaseEndingAndStopSignals() {
    const std::vector<int> all = Handled();
    for (size_t i = 0; i < all.size() && i < Previous.size(); ++i)
        sigaction(all[i], &Previous[i], nullptr);
    Previous.clear();
    Restore = nullptr;
}

bool TakeContinued() {
    return Continued.exchange(false);
}
