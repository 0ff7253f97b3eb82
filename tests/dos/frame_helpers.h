// What the helper programs that draw the demo's frames share: their X Y Z N FILE arguments, the
// scene set up as the demo's start-up sets it, one frame's work as its loop does it, and PIT
// channel 2 for timing.
#pragma once

#include <cstdint>

#include "platform/dos/platform_dos.h"
#include "program/display/display.h"
#include "program/driver/scene.h"
#include "program/geometry/cube.h"
#include "program/geometry/sine_table.h"
#include "tests/dos/args.h"

struct FrameArguments {
    uint8_t Angle[3];
    uint32_t Frames;
    const char* File;
};

// X Y Z N FILE, with N in least..most; anything else ends the program with exit code 2.
inline FrameArguments ReadFrameArguments(const Arguments& args, uint32_t least, uint32_t most) {
    FrameArguments read{};
    uint32_t value;
    if (args.Count != 5) Halt(2);
    for (int i = 0; i < 3; ++i) {
        if (!ParseNumber(args.Words[i], 10, value) || value > 255) Halt(2);
        read.Angle[i] = static_cast<uint8_t>(value);
    }
    if (!ParseNumber(args.Words[3], 10, read.Frames) || read.Frames < least || read.Frames > most)
        Halt(2);
    read.File = args.Words[4];
    return read;
}

// The frame buffer, the start angles, the camera and the sine table, as the demo's start-up.
inline void SetUpScene(const uint8_t angle[3]) {
    AllocateBuffer();
    AngleX = angle[0];
    AngleY = angle[1];
    AngleZ = angle[2];
    CameraZ = SceneCameraZ;
    BuildSineTable();
}

// The scene set up and shown in mode 13h in the demo's colours, as its start-up leaves it.
inline void ShowScene(const uint8_t angle[3]) {
    SetUpScene(angle);
    SetVideoMode(0x13);
    LoadFacePalette();  // after the mode set, which reloads the default colours
}

// Back in text mode, writes the result to the file and ends: exit code 0, or 1 when the file
// cannot be written.
[[noreturn]] inline void EndWithResult(const char* name, const void* bytes, uint16_t length) {
    SetVideoMode(3);
    int32_t file = dos::Create(name);
    if (file < 0 || dos::Write(static_cast<uint16_t>(file), bytes, length) != length) Halt(1);
    dos::Close(static_cast<uint16_t>(file));
    ReleaseBuffer();
    Halt(0);
}

// One frame drawn into the back buffer, as the demo's loop draws it before the retrace.
inline void DrawNextFrame() {
    AdvanceAngles(SceneStepX, SceneStepY, SceneStepZ);
    ClearBuffer(0, BufferSegment);
    DrawObject(CubeModel, BufferSegment, SceneCentreX, SceneCentreY);
}

// PIT channel 2 counting down from 65536 at 1,193,182 a second, the speaker left silent.
constexpr uint16_t PitControl = 0x43, PitChannel2 = 0x42, SpeakerPort = 0x61;

inline void StartChannel2() {
    PortOut(SpeakerPort, static_cast<uint8_t>((PortIn(SpeakerPort) & 0xFC) | 1));  // gate on
    PortOut(PitControl, 0xB4);  // channel 2, low then high byte, mode 2 (rate generator)
    PortOut(PitChannel2, 0);
    PortOut(PitChannel2, 0);  // 65536
}

inline uint16_t ReadChannel2() {
    PortOut(PitControl, 0x80);  // latch channel 2
    uint8_t low = PortIn(PitChannel2);
    return static_cast<uint16_t>(PortIn(PitChannel2) << 8 | low);
}
