// Runs a test's command and, however it ends, ends every process it left running. As a subreaper
// this process becomes the parent of whatever is orphaned under it (a daemon, a server whose
// starter ended), so nothing slips away to init: ctest, which on a timeout kills a test's
// processes by their parents, then finds them all too. Ended from outside (SIGTERM, SIGINT,
// SIGHUP, or its own parent gone, as ctest killed), it hands the signal to the command first.
//   reaper COMMAND [ARGS...]
// The exit status is the command's (a signal that ended it ends the reaper too). What was left
// running is named on stderr.
#include <dirent.h>
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How long a command or a process left running has to end after SIGTERM before SIGKILL.
constexpr auto Grace = 3s;

// The living processes whose parent is this one, from /proc.
std::vector<pid_t> Children() {
    std::vector<pid_t> children;
    DIR* proc = opendir("/proc");
    if (!proc) return children;
    std::string self = std::to_string(getpid());
    while (dirent* entry = readdir(proc)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
        std::ifstream in(std::string("/proc/") + entry->d_name + "/stat");
        std::string stat;
        std::getline(in, stat);
        // pid (comm) state ppid ...: the name may hold anything, so read after its last ')'.
        size_t end = stat.rfind(')');
        if (end == std::string::npos || end + 4 > stat.size()) continue;
        char state = stat[end + 2];
        std::string parent = stat.substr(end + 4, stat.find(' ', end + 4) - (end + 4));
        if (parent == self && state != 'Z') children.push_back(pid_t(atoi(entry->d_name)));
    }
    closedir(proc);
    return children;
}

std::string Name(pid_t pid) {
    std::string name;
    std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/comm"), name);
    return name.empty() ? "?" : name;
}

// Waits for a signal of the set, up to the time given; 0 when none came.
int WaitForSignal(const sigset_t& set, Clock::duration limit) {
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(limit).count();
    if (ns < 0) ns = 0;
    timespec wait{time_t(ns / 1'000'000'000), long(ns % 1'000'000'000)};
    int signal = sigtimedwait(&set, nullptr, &wait);
    return signal > 0 ? signal : 0;
}

// Ends every process left under this one: SIGTERM, so that servers take their sockets and lock
// files with them, then SIGKILL for what is still there after the grace. Those that an ended
// process leaves come to this one in turn. Returns what was ended, as "name (pid)".
std::vector<std::string> EndTheRest(const sigset_t& children) {
    std::map<pid_t, int> signalled;
    std::vector<std::string> ended;
    auto start = Clock::now();
    for (;;) {
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        std::vector<pid_t> left = Children();
        if (left.empty()) return ended;
        int now = Clock::now() - start < Grace ? SIGTERM : SIGKILL;
        for (pid_t pid : left) {
            auto& sent = signalled[pid];
            if (sent == 0) ended.push_back(Name(pid) + " (" + std::to_string(pid) + ")");
            if (sent != now && sent != SIGKILL) {
                kill(pid, now);
                sent = now;
            }
        }
        // Until one of them ends, or it is time to look again for new ones.
        WaitForSignal(children, 100ms);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fputs("usage: reaper COMMAND [ARGS...]\n", stderr);
        return 2;
    }
    sigset_t handled, before;
    sigemptyset(&handled);
    for (int signal : {SIGCHLD, SIGTERM, SIGINT, SIGHUP}) sigaddset(&handled, signal);
    sigprocmask(SIG_BLOCK, &handled, &before);
    sigset_t children;
    sigemptyset(&children);
    sigaddset(&children, SIGCHLD);

    prctl(PR_SET_CHILD_SUBREAPER, 1);
    // Should ctest go, this goes too, and takes the test with it.
    pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) return 1;

    pid_t test = fork();
    if (test < 0) {
        perror("reaper: fork");
        return 1;
    }
    if (test == 0) {
        sigprocmask(SIG_SETMASK, &before, nullptr);
        execvp(argv[1], argv + 1);
        fprintf(stderr, "reaper: cannot run %s: %s\n", argv[1], strerror(errno));
        _exit(127);
    }

    int status = 0;
    bool ended = false;
    Clock::time_point killAt = Clock::time_point::max();
    while (!ended) {
        int got = WaitForSignal(handled, std::min<Clock::duration>(killAt - Clock::now(), 1s));
        if (got == SIGTERM || got == SIGINT || got == SIGHUP) {
            kill(test, got);
            if (killAt == Clock::time_point::max()) killAt = Clock::now() + Grace;
        }
        if (Clock::now() >= killAt) kill(test, SIGKILL);
        int how;
        for (pid_t pid; (pid = waitpid(-1, &how, WNOHANG)) > 0;)
            if (pid == test) status = how, ended = true;
    }

    std::vector<std::string> left = EndTheRest(children);
    if (!left.empty()) {
        std::string names;
        for (const std::string& name : left) names += (names.empty() ? "" : ", ") + name;
        fprintf(stderr, "reaper: the test left %zu process%s running, now ended: %s\n", left.size(),
                left.size() == 1 ? "" : "es", names.c_str());
    }
    if (WIFSIGNALED(status)) {
        signal(WTERMSIG(status), SIG_DFL);
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, WTERMSIG(status));
        sigprocmask(SIG_UNBLOCK, &one, nullptr);
        raise(WTERMSIG(status));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
