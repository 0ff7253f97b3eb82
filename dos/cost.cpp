// COST X Y Z N FILE: from start angles X, Y, Z times each of the demo's first N frames (advance,
// clear, draw, copy: all of a frame but the retrace wait and the key poll) with the interrupts
// off, on PIT channel 2 (1,193,182 counts a second, read with the speaker left silent). FILE
// gets N + 2 little-endian 16-bit counts: a calibration loop of 20,000 instructions, the empty
// measurement, then one count per frame. DOSBox at a fixed cycles setting runs a fixed number of
// instructions per emulated millisecond, so a count converts exactly into instructions.
// Exit code 0, 1 when the file cannot be written, 2 on a bad argument.
#include "display/display.h"
#include "dos/args.h"
#include "geometry/cube.h"
#include "geometry/sine_table.h"
#include "platform/dos/platform_dos.h"

namespace {

constexpr uint16_t PitControl = 0x43, PitChannel2 = 0x42, SpeakerPort = 0x61;
constexpr uint16_t MaxFrames = 1024;
PROGRAM_VARIABLE uint16_t Counts[MaxFrames + 2];

void StartChannel2() {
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

inline void InterruptsOff() {
    asm volatile("cli" ::: "memory");
}
inline void InterruptsOn() {
    asm volatile("sti" ::: "memory");
}

}  // namespace

extern "C" [[noreturn]] void DosEntry() {
    PlatformStartUp();
    Arguments args;
    uint32_t angle[3], frames;
    if (args.Count != 5) Halt(2);
    for (int i = 0; i < 3; ++i)
        if (!ParseNumber(args.Words[i], 10, angle[i]) || angle[i] > 255) Halt(2);
    if (!ParseNumber(args.Words[3], 10, frames) || frames > MaxFrames) Halt(2);

    AllocateBuffer();
    AngleX = static_cast<uint8_t>(angle[0]);
    AngleY = static_cast<uint8_t>(angle[1]);
    AngleZ = static_cast<uint8_t>(angle[2]);
    CameraZ = -350;
    BuildSineTable();
    SetVideoMode(0x13);
    LoadFacePalette();
    StartChannel2();

    InterruptsOff();
    uint16_t start = ReadChannel2();
    uint16_t loops = 20000;
    asm volatile("1: loopw 1b" : "+c"(loops));
    Counts[0] = static_cast<uint16_t>(start - ReadChannel2());
    start = ReadChannel2();
    Counts[1] = static_cast<uint16_t>(start - ReadChannel2());
    InterruptsOn();
    for (uint32_t i = 0; i < frames; ++i) {
        InterruptsOff();
        start = ReadChannel2();
        AdvanceAngles(3, 1, 2);
        ClearBuffer(0, BufferSegment);
        DrawObject(CubeModel, BufferSegment, 160, 100);
        CopyBuffer(BufferSegment, VideoSegment);
        Counts[2 + i] = static_cast<uint16_t>(start - ReadChannel2());
        InterruptsOn();
    }
    SetVideoMode(3);
    int32_t file = dos::Create(args.Words[4]);
    uint16_t bytes = static_cast<uint16_t>((frames + 2) * 2);
    if (file < 0 || dos::Write(static_cast<uint16_t>(file), Counts, bytes) != bytes) Halt(1);
    dos::Close(static_cast<uint16_t>(file));
    ReleaseBuffer();
    Halt(0);
}
