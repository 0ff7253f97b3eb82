// Runs cube on a pseudo-terminal that stops being read, as a terminal that has fallen far behind
// would, and checks that Escape still ends the demo at once with exit status 0: the program
// never waits for its output.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

int Fail(pid_t child, const char* why) {
    std::printf("FAIL: %s\n", why);
    if (child > 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: stall_probe CUBE\n");
        return 2;
    }
    winsize size{};
    size.ws_row = 50;
    size.ws_col = 160;
    int terminal = -1;
    pid_t child = forkpty(&terminal, nullptr, nullptr, &size);
    if (child < 0) return Fail(-1, "no pseudo-terminal");
    if (child == 0) {
        setenv("TERM", "xterm-256color", 1);
        execl(argv[1], argv[1], "--terminal", static_cast<char*>(nullptr));
        _exit(127);
    }

    // Read until the picture is well under way.
    std::string seen;
    auto start = Clock::now();
    while (seen.size() < 100'000 && Since(start) < 10) {
        pollfd p{terminal, POLLIN, 0};
        if (poll(&p, 1, 100) > 0) {
            char buffer[4096];
            ssize_t n = read(terminal, buffer, sizeof buffer);
            if (n <= 0) return Fail(child, "the demo ended before Escape");
            seen.append(buffer, size_t(n));
        }
    }
    if (seen.find("\x1b[?1049h") == std::string::npos) return Fail(child, "no picture within 10 s");

    // Stop reading, long enough for every buffer between it and us to fill.
    sleep(2);
    pollfd p{terminal, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return Fail(child, "the demo stopped writing");
    if (waitpid(child, nullptr, WNOHANG) != 0)
        return Fail(child, "the demo ended while its output was blocked");

    if (write(terminal, "\x1b", 1) != 1) return Fail(child, "cannot type Escape");
    auto pressed = Clock::now();
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (Since(pressed) > 10)
            return Fail(child, "Escape did not end the demo within 10 s while output was blocked");
        usleep(20'000);
    }
    double took = Since(pressed);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return Fail(-1, "the exit status is not 0");
    // The writer gives a blocked terminal two seconds to take the last picture, then lets go;
    // the rest is slack for a loaded machine.
    if (took > 6) return Fail(-1, "ending took much longer than the writer's deadline");
    std::printf("stall: Escape ended the demo in %.2f s with its output blocked\n", took);
    return 0;
}
