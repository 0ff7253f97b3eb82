/*
 * Starts the programs the window tests need and talks to them. A Child is a spawned process in its
 * own group. Its constructor wires up the pipes and environment, Write and ReadLine exchange lines
 * with it while it runs, Wait collects its exit status, and the destructor kills what is left of
 * the group. Shell instead runs one command to its end and hands back its output.
 */
#include "tests/window/test_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The pointers lead into the strings of args, so args must outlive the result and stay unchanged;
// the null at the end is how exec finds the end of the list.
std::vector<char*> Argv(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

}  // namespace

Child::Child(std::vector<std::string> args, const Options& options) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int null = open("/dev/null", O_RDONLY);
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    // Close-on-exec keeps the pipe ends out of other programs, while the copies dup2 makes as 0
    // and 1 stay open in the child.
    if (options.input && pipe2(in, O_CLOEXEC) == 0) {
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        input_ = in[1];
    } else {
        posix_spawn_file_actions_adddup2(&actions, null, 0);
    }
    if (options.output && pipe2(out, O_CLOEXEC) == 0) {
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        output_ = out[0];
    }
    if (!options.errors.empty())
        posix_spawn_file_actions_addopen(&actions, 2, options.errors.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    else if (options.keepFd < 0)
        posix_spawn_file_actions_adddup2(&actions, null, 2);
    auto argv = Argv(args);
    // The given variables win: with "HOME=/x" here, the inherited HOME is left out below, as are
    // the names in unset.
    std::vector<std::string> env = options.env;
    for (char** e = environ; *e; ++e) {
        std::string name(*e, std::strcspn(*e, "="));
        bool given = std::any_of(env.begin(), env.end(),
                                 [&](const std::string& v) { return v.rfind(name + "=", 0) == 0; });
        bool unset =
            std::find(options.unset.begin(), options.unset.end(), name) != options.unset.end();
        if (!given && !unset) env.push_back(*e);
    }
    auto envp = Argv(env);
    // A process group of its own, which takes whatever it starts (an X server's keymap compiler,
    // a compositor's X server) when it is killed.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 means a new group numbered as the child's pid, which is why the destructor can
    // signal -pid_.
    posix_spawnattr_setpgroup(&attributes, 0);
    if (posix_spawnp(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0)
        pid_ = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(null);
    if (in[0] >= 0) close(in[0]);
    // While this end stayed open here, ReadLine would not see the end of the output after the
    // child is gone.
    if (out[1] >= 0) close(out[1]);
}

Child::~Child() {
    if (input_ >= 0) close(input_);
    if (output_ >= 0) close(output_);
    if (pid_ <= 0) return;
    // What is left of its group goes too, also once it has ended by itself (its group's number
    // is not given to another while one of them lives).
    kill(-pid_, SIGKILL);
    if (!status_) waitpid(pid_, nullptr, 0);
}

// Looks before it checks the time, so a limit of 0 still polls once. The status is kept because a
// process can be reaped only once; death by a signal gives 128 plus its number, 137 for SIGKILL.
std::optional<int> Child::Wait(std::chrono::milliseconds limit) {
    auto end = Clock::now() + limit;
    while (!status_ && pid_ > 0) {
        int status;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (Clock::now() > end) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status_;
}

bool Child::Write(const std::string& line) {
    std::string text = line + "\n";
    return input_ >= 0 && write(input_, text.data(), text.size()) == ssize_t(text.size());
}

// Bytes past the newline wait in read_ for the next call: "ready\ntyp" returns "ready" and keeps
// "typ". A partial line also survives a timeout.
std::optional<std::string> Child::ReadLine(std::chrono::milliseconds limit) {
    auto end = Clock::now() + limit;
    while (read_.find('\n') == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        pollfd ready{output_, POLLIN, 0};
        if (output_ < 0 || left.count() <= 0 || poll(&ready, 1, int(left.count())) <= 0)
            return std::nullopt;
        char buffer[256];
        ssize_t n = read(output_, buffer, sizeof buffer);
        if (n <= 0) return std::nullopt;
        read_.append(buffer, size_t(n));
    }
    std::string line = read_.substr(0, read_.find('\n'));
    read_.erase(0, line.size() + 1);
    return line;
}

std::optional<std::string> Shell(const std::string& command, int seconds) {
    std::string line = "timeout " + std::to_string(seconds) + " " + command;
    FILE* pipe = popen(line.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    // Success without output is an empty string, still true as an optional; a nonzero exit gives
    // nullopt.
    return pclose(pipe) == 0 ? std::optional(out) : std::nullopt;
}
