// Variables of each kind that the program's code must not have, built like it, for the check of
// the program's variables to find (program_variables.sh); and data it must leave alone.
#include "platform/platform.h"

int Initialised = 1;
int Zeroed;
static int Hidden;
thread_local int PerThread;
int Counted();
int Constructed = Counted();

int Counted() {
    static int count;
    return ++count + ++Hidden + ++PerThread;
}

// None of these is a variable.
PROGRAM_VARIABLE int Allowed;
extern const int Table[3] = {1, 2, 3};
extern const char* const Names[] = {"one", "two"};
