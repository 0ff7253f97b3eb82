// The demo as a .COM program: the platform's start-up, then the main program.
#include "driver/driver.h"
#include "platform/dos/platform_dos.h"

extern "C" [[noreturn]] void DosEntry() {
    PlatformStartUp();
    MainProgram();
}
