#include "frontend/tty/raw_modes.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace {

// Kept where a signal handler can reach them.
termios Found{};
volatile std::sig_atomic_t Raw = 0;

}  // namespace

bool EnterRawModes() {
    // Taken again after a stop that did not give it back, the modes found are still those.
    if (!Raw && tcgetattr(TtyInput, &Found) != 0) return false;
    termios raw = Found;
    raw.c_iflag &=
        ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    Raw = 1;
    // Started in the background, the change stops us (SIGTTOU) until the shell brings us to the
    // foreground; then it is tried again.
    while (tcsetattr(TtyInput, TCSANOW, &raw) != 0)
        if (errno != EINTR) return false;
    return true;
}

void LeaveRawModes() {
    if (!Raw) return;
    tcsetattr(TtyInput, TCSANOW, &Found);
    Raw = 0;
}

bool InRawModes() {
    return Raw;
}

bool InForeground() {
    return tcgetpgrp(TtyInput) == getpgrp();
}
