// A display that goes away under the window (its server gone, the connection killed, the window
// destroyed by another client) ends the process at once with one line on stderr, where the
// display library would print its raw error report and end it with 1.
#pragma once

struct SDL_Window;

// Takes over the display library's error handling on X11, and keeps the window's Wayland
// connection at hand; call once the window is open.
void WatchForLostDisplay(SDL_Window* window);

// Ends the process as above if the Wayland connection has failed: call when asked to quit.
void CheckForLostDisplay();

// The status the process ends with if the display is lost: 255 while the demo runs, as a hang-up
// ends it; the demo's own once it has ended.
void SetLostDisplayStatus(int status);
