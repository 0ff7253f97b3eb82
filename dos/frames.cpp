// FRAMES X Y Z N FILE: from start angles X, Y, Z draws the demo's first N frames exactly as its
// frame loop does and writes each finished back buffer, 64,000 bytes, to FILE.
// Exit code 0, 1 when the file cannot be written, 2 on a bad argument.
#include "display/display.h"
#include "dos/args.h"
#include "driver/scene.h"
#include "geometry/cube.h"
#include "geometry/sine_table.h"
#include "platform/dos/platform_dos.h"

extern "C" [[noreturn]] void DosEntry() {
    PlatformStartUp();
    Arguments args;
    uint32_t angle[3], frames;
    if (args.Count != 5) Halt(2);
    for (int i = 0; i < 3; ++i)
        if (!ParseNumber(args.Words[i], 10, angle[i]) || angle[i] > 255) Halt(2);
    if (!ParseNumber(args.Words[3], 10, frames)) Halt(2);

    AllocateBuffer();
    AngleX = static_cast<uint8_t>(angle[0]);
    AngleY = static_cast<uint8_t>(angle[1]);
    AngleZ = static_cast<uint8_t>(angle[2]);
    CameraZ = SceneCameraZ;
    BuildSineTable();
    int32_t file = dos::Create(args.Words[4]);
    if (file < 0) Halt(1);
    uint16_t handle = static_cast<uint16_t>(file);
    for (uint32_t i = 0; i < frames; ++i) {
        AdvanceAngles(SceneStepX, SceneStepY, SceneStepZ);
        ClearBuffer(0, BufferSegment);
        DrawObject(CubeModel, BufferSegment, SceneCentreX, SceneCentreY);
        if (dos::WriteFar(handle, BufferSegment, 0, SurfaceSize) != SurfaceSize) Halt(1);
    }
    if (!dos::Close(handle)) Halt(1);
    ReleaseBuffer();
    Halt(0);
}
