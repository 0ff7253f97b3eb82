// A display that goes away under the window (its server gone, the connection killed, the window
// destroyed by another client) ends the process at once with one line on stderr, where the
// display library would print its raw error report and end it with 1.
#pragma once

// Takes over the display library's error handling; call once the video subsystem is up. Does
// nothing on displays other than X11's.
void WatchForLostDisplay();

// The status the process ends with if the display is lost: 255 while the demo runs, as a hang-up
// ends it; the demo's own once it has ended.
void SetLostDisplayStatus(int status);
