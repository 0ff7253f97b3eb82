// Screenshots: what the PC's screen shows, saved as a PNG in the current folder at a monitor's
// 4:3, 1280 x 960. Mode 13h has each pixel 4 dots wide and 4.8 tall (rows repeated 6 for every
// 5); the text screen is scaled from its 720 x 400 dots as the window scales it.
#pragma once

#include <ctime>
#include <string>

#include "virtual_pc/keyboard.h"
#include "virtual_pc/vga.h"

constexpr int ScreenshotWidth = 1280, ScreenshotHeight = 960;

// Terminals send no PrtSc: Ctrl-P ("print") stands in for it there, and never reaches the PC.
constexpr bool IsScreenshotKey(const Keystroke& key) {
    return key.Char == 0x10 && key.Scan == 0x19;
}

// The file name of the n-th screenshot (from 1) taken in the second `when`, by local time.
std::string ScreenshotName(std::time_t when, int n);

// Saves the picture, with the cursor and the blinking characters in the phases given, under a
// name that no file has yet. Returns the line for stderr: the file's name, or why it failed.
std::string SaveScreenshot(const Picture& picture, bool cursorOn, bool blinkOn);
