// The demo as a .COM program: the platform's start-up, then the main program.
#include "platform/dos/platform_dos.h"
#include "program/driver/driver.h"

extern "C" [[noreturn]] void DosEntry() {
    PlatformStartUp();
    MainProgram();
}
