/*
 * Acts on a window from outside, as an X client of its own: asks it to close, cuts off its owner,
 * destroys it or reads its pixels. Each call opens a connection to the named display and closes it
 * before returning, so calls share none. A display that can't be opened gives false or an empty
 * vector.
 */
#include "tests/window/close_request.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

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
    // With no event mask, the event goes to the client that created the window, whatever events it
    // selected.
    Status sent = XSendEvent(x, window, False, NoEventMask, &event);
    XCloseDisplay(x);  // flushes the request
    return sent != 0;
}

// True means the display opened and the request was issued, not that a client died.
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

namespace {

// Xlib's default handler would end the process if the window vanished midway.
int IgnoreError(::Display*, XErrorEvent*) {
    return 0;
}

// A component of a pixel, by its mask, as 8 bits.
uint8_t Component(unsigned long pixel, unsigned long mask) {
    int shift = 0, bits = 0;
    while (mask && !(mask >> shift & 1)) ++shift;
    while (mask >> (shift + bits) & 1) ++bits;
    unsigned long value = (pixel & mask) >> shift;
    // Mask 0xF800 gives shift 11 and 5 bits, so a full 31 becomes 248, not 255.
    return uint8_t(bits >= 8 ? value >> (bits - 8) : value << (8 - bits));
}

}  // namespace

// Pixels come row by row from the top, three bytes each; width and height stay untouched on
// failure.
std::vector<uint8_t> WindowPixels(const char* display, unsigned long window, int& width,
                                  int& height) {
    std::vector<uint8_t> rgb;
    ::Display* x = XOpenDisplay(display);
    if (!x) return rgb;
    XErrorHandler before = XSetErrorHandler(IgnoreError);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(x, window, &attributes)) {
        XImage* image = XGetImage(x, window, 0, 0, unsigned(attributes.width),
                                  unsigned(attributes.height), AllPlanes, ZPixmap);
        if (image) {
            width = attributes.width, height = attributes.height;
            rgb.reserve(size_t(width) * height * 3);
            for (int y = 0; y < height; ++y)
                for (int x0 = 0; x0 < width; ++x0) {
                    unsigned long pixel = XGetPixel(image, x0, y);
                    rgb.push_back(Component(pixel, image->red_mask));
                    rgb.push_back(Component(pixel, image->green_mask));
                    rgb.push_back(Component(pixel, image->blue_mask));
                }
            XDestroyImage(image);
        }
    }
    // Late errors must arrive before the process-wide handler is put back.
    XSync(x, False);
    XSetErrorHandler(before);
    XCloseDisplay(x);
    return rgb;
}
