/*
 * Opens the terminal for output, writes to it with a time limit and puts its screen and modes
 * back. Opening fills in Tty, and restoring works from that global alone because it may run inside
 * a signal handler. Restore before closing: once the output is -1, only the raw modes are undone.
 */
#include "frontend/terminal/terminal_tty.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "frontend/tty/job_control.h"
#include "frontend/tty/raw_modes.h"

TerminalState Tty;
std::atomic<bool> Resized{false};
static_assert(std::atomic<bool>::is_always_lock_free, "safe in a signal handler");

namespace {

struct sigaction PreviousResize;

void OnResize(int) {
    Resized = true;
}

}  // namespace

void OpenTerminalOutput() {
    Tty.output = -1;
    if (const char* name = ttyname(STDOUT_FILENO))
        Tty.output = open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    Tty.ownOutput = Tty.output >= 0;
    if (!Tty.ownOutput) Tty.output = STDOUT_FILENO;
    Tty.restored = false;
}

void CloseTerminalOutput() {
    if (Tty.ownOutput) close(Tty.output);
    Tty.output = -1;
}

// The limit counts waiting since the last progress, not the whole call: with 500, about 50 polls
// of 10 ms in a row without a byte accepted give up, and any accepted byte starts the count again.
bool WriteAll(int fd, const char* data, size_t length, int timeoutMs,
              const std::atomic<bool>* abandon) {
    int waited = 0;
    while (length > 0) {
        ssize_t n = write(fd, data, length);
        if (n > 0) {
            data += n;
            length -= size_t(n);
            waited = 0;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        if (waited >= timeoutMs || (abandon && abandon->load())) return false;
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, 10);
        waited += 10;
    }
    return true;
}

void RestoreTerminal() {
    Tty.restored = true;
    if (Tty.output >= 0) {
        // All three sequences together take 8 + 4 + 6 = 18 bytes.
        char sequence[32] = "";
        size_t n = 0;
        auto add = [&](const char* s) {
            while (*s) sequence[n++] = *s++;
        };
        if (Tty.alternateScreen) add("\x1b[?1049l");
        add("\x1b[0m");
        if (Tty.cursorHidden) add("\x1b[?25h");
        WriteAll(Tty.output, sequence, n, 500);
        // Cleared so that a second call does not leave the alternate screen again.
        Tty.alternateScreen = 0;
        Tty.cursorHidden = 0;
    }
    LeaveRawModes();
}

void InstallTerminalSignals() {
    CatchEndingAndStopSignals(RestoreTerminal);
    struct sigaction resize {};
    resize.sa_handler = OnResize;
    sigemptyset(&resize.sa_mask);
    sigaction(SIGWINCH, &resize, &PreviousResize);
}

void RemoveTerminalSignals() {
    ReleaseEndingAndStopSignals();
    sigaction(SIGWINCH, &PreviousResize, nullptr);
}

TerminalSize MeasureTerminal() {
    TerminalSize size;
    winsize ws{};
    // On failure or a zero size the defaults stay, 80 x 24 with the cell's shape unknown.
    if (ioctl(Tty.output, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        size.Columns = ws.ws_col;
        size.Rows = ws.ws_row;
        if (ws.ws_xpixel > 0 && ws.ws_ypixel > 0) {
            size.CellWidth = ws.ws_xpixel / ws.ws_col;
            size.CellHeight = ws.ws_ypixel / ws.ws_row;
        }
    }
    return size;
}
