#include "tests/window/close_request.h"

#include <X11/Xlib.h>

bool SendCloseRequest(const char* display, unsigned long window) {
    ::Display* x = XOpenDisplay(display);
    if (!x) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    Status sent = XSendEvent(x, window, False, NoEventMask, &event);
    XCloseDisplay(x);  // flushes the request
    return sent != 0;
}

bool KillClientOf(const char* display, unsigned long window) {
    ::Display* x = XOpenDisplay(display);
    if (!x) return false;
    XKillClient(x, window);
    XCloseDisplay(x);
    return true;
}

bool DestroyWindowOf(const char* display, unsigned long window) {
    ::Display* x = XOpenDisplay(display);
    if (!x) return false;
    XDestroyWindow(x, window);
    XCloseDisplay(x);
    return true;
}
