// What other clients of the display can do to a window, through Xlib. Apart from the tests
// because Xlib's macros clash with ordinary names.
#pragma once

// Asks a window to close as a window manager's close button does (WM_DELETE_WINDOW).
bool SendCloseRequest(const char* display, unsigned long window);
// Closes the connection of the client that made the window, as xkill does.
bool KillClientOf(const char* display, unsigned long window);
// Destroys the window from outside its own client.
bool DestroyWindowOf(const char* display, unsigned long window);
