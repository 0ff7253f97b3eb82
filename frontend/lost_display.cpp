#include "frontend/lost_display.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

std::atomic<int> ExitStatus{255};

[[noreturn]] void End(const char* line) {
    // stdio could be in the middle of something on this thread: write the line straight out.
    ssize_t ignored = write(STDERR_FILENO, line, std::strlen(line));
    (void)ignored;
    _exit(ExitStatus);
}

int OnConnectionLost(Display*) {
    End("cube: the connection to the display was lost\n");
}

// Nothing the window asks of the server is allowed to fail; a failure means the window or the
// display is gone from under it.
int OnRequestFailed(Display* display, XErrorEvent* error) {
    char reason[128] = "";
    XGetErrorText(display, error->error_code, reason, sizeof reason);
    char line[256];
    std::snprintf(line, sizeof line, "cube: the display refused the window's request (%s)\n",
                  reason);
    End(line);
}

}  // namespace

void WatchForLostDisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return;
    XSetIOErrorHandler(OnConnectionLost);
    XSetErrorHandler(OnRequestFailed);
}

void SetLostDisplayStatus(int status) {
    ExitStatus = status;
}
