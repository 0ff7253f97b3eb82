#include "frontend/front_end.h"

// Placeholder until the window front end lands.
bool WindowAvailable() { return false; }
int RunWindow(const FrontEndOptions&) { return 1; }
