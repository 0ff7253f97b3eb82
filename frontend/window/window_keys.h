// How the window's keys become PC keystrokes. A pure function of SDL's key and modifiers, so it
// can be checked without a display.
#pragma once

#include <SDL_keycode.h>

#include "frontend/key_table.h"

// A key pressed in the window. Printable characters are left to SDL's text input, so that the
// keyboard layout decides them; this handles the keys that produce no text.
KeyAction MapKeyDown(SDL_Keycode key, Uint16 modifiers);
