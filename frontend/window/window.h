// The window front end (SDL2), as cube's list of front ends has it (frontend/front_ends.h):
// --window, with --fullscreen and --vsync.
#pragma once

#include "frontend/front_ends.h"

extern const FrontEndEntry WindowEntry;
