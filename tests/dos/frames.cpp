// FRAMES X Y Z N FILE: from start angles X, Y, Z draws the demo's first N frames exactly as its
// frame loop does and writes each finished back buffer, 64,000 bytes, to FILE.
// Exit code 0, 1 when the file cannot be written, 2 on a bad argument.
#include "tests/dos/frame_helpers.h"

extern "C" [[noreturn]] void DosEntry() {
    PlatformStartUp();
    Arguments words;
    FrameArguments args = ReadFrameArguments(words, 0, UINT32_MAX);
    SetUpScene(args.Angle);
    int32_t file = dos::Create(args.File);
    if (file < 0) Halt(1);
    uint16_t handle = static_cast<uint16_t>(file);
    for (uint32_t i = 0; i < args.Frames; ++i) {
        DrawNextFrame();
        if (dos::WriteFar(handle, BufferSegment, 0, SurfaceSize) != SurfaceSize) Halt(1);
    }
    if (!dos::Close(handle)) Halt(1);
    ReleaseBuffer();
    Halt(0);
}
