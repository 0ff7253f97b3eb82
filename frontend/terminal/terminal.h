// The terminal front end, as cube's list of front ends has it (frontend/front_ends.h):
// --terminal, with --format and --colors.
#pragma once

#include "frontend/front_ends.h"

extern const FrontEndEntry TerminalEntry;
