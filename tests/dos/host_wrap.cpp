// cube-host-wrap CASE PATTERN: what the DOS helper WRAP writes, drawn on the virtual PC.
#include <cstdio>

#include "program/display/display.h"
#include "tests/dos/wrap_pattern.h"
#include "virtual_pc/machine.h"

namespace {
// Body takes no arguments, so main must leave the file names and the machine in these globals
// before RunProgram.
const char* Names[2];
Machine* Pc;

// Reads the back buffer straight from the machine's memory, so call it between AllocateBuffer and
// ReleaseBuffer; true means a full write and a successful close.
bool Save(const char* name) {
    FILE* out = std::fopen(name, "wb");
    const uint8_t* bytes = Pc->memory.At(Memory::Linear(BufferSegment, 0));
    if (out && std::fwrite(bytes, 1, SurfaceSize, out) == SurfaceSize && std::fclose(out) == 0)
        return true;
    std::perror(name);
    return false;
}

void Body() {
    AllocateBuffer();
    ClearBuffer(0, BufferSegment);
    wrap::DrawCase(BufferSegment);
    if (!Save(Names[0])) Halt(1);
    // Wipes the first drawing, which would otherwise remain in the second file wherever the
    // pattern leaves pixels untouched.
    ClearBuffer(0, BufferSegment);
    wrap::DrawPattern(BufferSegment);
    if (!Save(Names[1])) Halt(1);
    ReleaseBuffer();
    Halt(0);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: cube-host-wrap CASE PATTERN\n");
        return 2;
    }
    Names[0] = argv[1];
    Names[1] = argv[2];
    VirtualClock clock;
    Machine pc(clock);
    Pc = &pc;
    return RunProgram(pc, Body);
}
