#include "frontend/window/window_lost_display.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

// The display library's functions are taken from the copy SDL already has loaded, so that the
// program links nothing of it (only its header is needed, which SDL's own brings).
using IoErrorHandler = XIOErrorHandler;
using ErrorHandler = XErrorHandler;
int (*GetErrorText)(Display*, int, char*, int) = nullptr;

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
    if (GetErrorText) GetErrorText(display, error->error_code, reason, sizeof reason);
    char line[256];
    std::snprintf(line, sizeof line, "cube: the display refused the window's request (%s)\n",
                  reason);
    End(line);
}

}  // namespace

void WatchForLostDisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return;
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!xlib) return;
    auto setIoErrorHandler =
        reinterpret_cast<IoErrorHandler (*)(IoErrorHandler)>(dlsym(xlib, "XSetIOErrorHandler"));
    auto setErrorHandler =
        reinterpret_cast<ErrorHandler (*)(ErrorHandler)>(dlsym(xlib, "XSetErrorHandler"));
    GetErrorText =
        reinterpret_cast<int (*)(Display*, int, char*, int)>(dlsym(xlib, "XGetErrorText"));
    if (setIoErrorHandler) setIoErrorHandler(OnConnectionLost);
    if (setErrorHandler) setErrorHandler(OnRequestFailed);
}

void SetLostDisplayStatus(int status) {
    ExitStatus = status;
}
