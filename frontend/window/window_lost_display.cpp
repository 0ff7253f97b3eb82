#include "frontend/window/window_lost_display.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <unistd.h>
#include <wayland-client.h>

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
wl_display* Wayland = nullptr;

[[noreturn]] void End(const char* line) {
    // stdio could be in the middle of something on this thread: write the line straight out.
    ssize_t ignored = write(STDERR_FILENO, line, std::strlen(line));
    (void)ignored;
    _exit(ExitStatus);
}

constexpr char ConnectionLost[] = "cube: the connection to the display was lost\n";

int OnConnectionLost(Display*) {
    End(ConnectionLost);
}

// Nothing the window asks of the server is allowed to fail; a failure means the window or the
// display is gone from under it. The server's own words for it go last, for whoever knows them.
int OnRequestFailed(Display* display, XErrorEvent* error) {
    char reason[128] = "";
    if (GetErrorText) GetErrorText(display, error->error_code, reason, sizeof reason);
    char line[256];
    std::snprintf(line, sizeof line,
                  "cube: the window was taken away by another program of the display (X error: "
                  "%s)\n",
                  reason);
    End(line);
}

}  // namespace

void WatchForLostDisplay(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_WAYLAND)
        Wayland = info.info.wl.display;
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

// SDL tells of a Wayland connection that failed only by asking the program to quit.
void CheckForLostDisplay() {
    if (Wayland && wl_display_get_error(Wayland) != 0) End(ConnectionLost);
}

void SetLostDisplayStatus(int status) {
    ExitStatus = status;
}
