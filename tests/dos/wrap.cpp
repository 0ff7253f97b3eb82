// WRAP CASE PATTERN: draws the wrap-around case and then the wrap-around pattern (wrap_pattern.h)
// into the frame buffer and writes each finished buffer, 64,000 bytes, to its file.
// Exit code 0, 1 when a file cannot be written, 2 on a bad argument.
#include "platform/dos/platform_dos.h"
#include "program/display/display.h"
#include "tests/dos/args.h"
#include "tests/dos/wrap_pattern.h"

namespace {
void Save(const char* name) {
    int32_t file = dos::Create(name);
    if (file < 0) Halt(1);
    uint16_t handle = static_cast<uint16_t>(file);
    if (dos::WriteFar(handle, BufferSegment, 0, SurfaceSize) != SurfaceSize) Halt(1);
    if (!dos::Close(handle)) Halt(1);
}
}  // namespace

extern "C" [[noreturn]] void DosEntry() {
    PlatformStartUp();
    Arguments args;
    if (args.Count != 2) Halt(2);
    AllocateBuffer();
    ClearBuffer(0, BufferSegment);
    wrap::DrawCase(BufferSegment);
    Save(args.Words[0]);
    ClearBuffer(0, BufferSegment);
    wrap::DrawPattern(BufferSegment);
    Save(args.Words[1]);
    ReleaseBuffer();
    Halt(0);
}
