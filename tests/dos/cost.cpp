// COST X Y Z N FILE: from start angles X, Y, Z times each of the demo's first N frames (advance,
// clear, draw, copy: all of a frame but the retrace wait and the key poll) with the interrupts
// off, on PIT channel 2 (1,193,182 counts a second, read with the speaker left silent). FILE
// gets N + 2 little-endian 16-bit counts: a calibration loop of 20,000 instructions, the empty
// measurement, then one count per frame. DOSBox at a fixed cycles setting runs a fixed number of
// instructions per emulated millisecond, so a count converts exactly into instructions.
// Exit code 0, 1 when the file cannot be written, 2 on a bad argument.
#include "tests/dos/frame_helpers.h"

namespace {

constexpr uint16_t MaxFrames = 1024;
PROGRAM_VARIABLE uint16_t Counts[MaxFrames + 2];

inline void InterruptsOff() {
    asm volatile("cli" ::: "memory");
}
inline void InterruptsOn() {
    asm volatile("sti" ::: "memory");
}

}  // namespace

extern "C" [[noreturn]] void DosEntry() {
    PlatformStartUp();
    Arguments words;
    FrameArguments args = ReadFrameArguments(words, 0, MaxFrames);
    ShowScene(args.Angle);
    StartChannel2();

    InterruptsOff();
    uint16_t start = ReadChannel2();
    uint16_t loops = 20000;
    asm volatile("1: loopw 1b" : "+c"(loops));
    Counts[0] = static_cast<uint16_t>(start - ReadChannel2());
    start = ReadChannel2();
    Counts[1] = static_cast<uint16_t>(start - ReadChannel2());
    InterruptsOn();
    for (uint32_t i = 0; i < args.Frames; ++i) {
        InterruptsOff();
        start = ReadChannel2();
        DrawNextFrame();
        CopyBuffer(BufferSegment, VideoSegment);
        Counts[2 + i] = static_cast<uint16_t>(start - ReadChannel2());
        InterruptsOn();
    }
    EndWithResult(args.File, Counts, static_cast<uint16_t>((args.Frames + 2) * 2));
}
