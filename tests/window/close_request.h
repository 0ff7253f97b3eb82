// What other clients of the display can do to a window, through Xlib. Apart from the tests
// because Xlib's macros clash with ordinary names.
#pragma once

#include <cstdint>
#include <vector>

// Asks a window to close as a window manager's close button does (WM_DELETE_WINDOW).
bool SendCloseRequest(const char* display, unsigned long window);
// Closes the connection of the client that made the window, as xkill does.
bool KillClientOf(const char* display, unsigned long window);
// Destroys the window from outside its own client.
bool DestroyWindowOf(const char* display, unsigned long window);
// The window's pixels as the server holds them, 8 bits to a component: a component of fewer bits
// in its high bits, one of more (a 30-bit display's) cut to its high 8. Empty if it is gone.
std::vector<uint8_t> WindowPixels(const char* display, unsigned long window, int& width,
                                  int& height);
