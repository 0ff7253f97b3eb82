// Asks a window to close as a window manager's close button does (WM_DELETE_WINDOW). Apart
// from the tests because Xlib's macros clash with ordinary names.
#pragma once

bool SendCloseRequest(const char* display, unsigned long window);
