#include "program/driver/driver.h"

#include "platform/platform.h"
#include "program/display/display.h"
#include "program/driver/credits.h"
#include "program/driver/scene.h"
#include "program/geometry/cube.h"
#include "program/geometry/sine_table.h"

PROGRAM_VARIABLE uint8_t LastKey;

namespace {
constexpr uint8_t Escape = 27;
constexpr uint16_t StartAngles = 255;  // random(255): 0..254, never 255
}  // namespace

void Initialise() {
    Randomize();
    AllocateBuffer();  // before any mode change, so a failure is reported on the text screen
    AngleX = static_cast<uint8_t>(Random(StartAngles));
    AngleY = static_cast<uint8_t>(Random(StartAngles));
    AngleZ = static_cast<uint8_t>(Random(StartAngles));
    CameraZ = SceneCameraZ;
    BuildSineTable();
    SetVideoMode(0x13);
    LoadFacePalette();  // after the mode set, which reloads the default colours
}

void MainProgram() {
    Initialise();
    do {
        AdvanceAngles(SceneStepX, SceneStepY, SceneStepZ);
        ClearBuffer(0, BufferSegment);
        DrawObject(CubeModel, BufferSegment, SceneCentreX, SceneCentreY);
        WaitRetrace();
        CopyBuffer(BufferSegment, VideoSegment);
        if (KeyPressed()) LastKey = ReadKey();
    } while (LastKey != Escape);
    ReleaseBuffer();
    SetVideoMode(3);
    WriteCredits();
    Halt(0);
}
