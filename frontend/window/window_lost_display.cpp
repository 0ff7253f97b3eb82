#include "frontend/window/window_lost_display.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-client.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

namespace {

// Whether the compositor still takes connections where the window's came from. The socket is
// named as the Wayland library names it: WAYLAND_DISPLAY (wayland-0 if unset), in
// XDG_RUNTIME_DIR unless it is a path. A connection handed over as a descriptor
// (WAYLAND_SOCKET) cannot be tried again, and counts as there.
bool CompositorAnswers() {
    if (std::getenv("WAYLAND_SOCKET")) return true;
    const char* name = std::getenv("WAYLAND_DISPLAY");
    std::string path = name && *name ? name : "wayland-0";
    if (path[0] != '/') {
        const char* folder = std::getenv("XDG_RUNTIME_DIR");
        if (!folder) return true;
        path = std::string(folder) + "/" + path;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return true;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0) return true;
    bool answers = connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(probe);
    return answers;
}

}  // namespace

// SDL tells of a Wayland connection that failed only by asking the program to quit, and a newer
// SDL may by then have given up the connection (freed, while it tried to connect again), so the
// compositor is asked first: only while it answers is SDL's connection still the window's.
void CheckForLostDisplay() {
    if (!Wayland) return;
    if (!CompositorAnswers() || wl_display_get_error(Wayland) != 0) End(ConnectionLost);
}

void SetLostDisplayStatus(int status) {
    ExitStatus = status;
}
