#include "frontend/front_end.h"

// Placeholder until the terminal front end lands.
bool TerminalAvailable() { return false; }
int RunTerminal(const FrontEndOptions&) { return 1; }
