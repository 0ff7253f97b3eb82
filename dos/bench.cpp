// BENCH N FILE: times N frames of the demo's work, everything of a frame but the wait for the
// retrace (advance, clear, draw, copy to the screen), with the BIOS timer tick count, and writes
// "frames N ticks T" to FILE. A tick is 65536 / 1193182 s, about 1/18.2 s.
#include "dos/frame_helpers.h"

extern "C" [[noreturn]] void DosEntry() {
    PlatformStartUp();
    Arguments args;
    uint32_t frames;
    if (args.Count != 2 || !ParseNumber(args.Words[0], 10, frames)) Halt(2);

    AllocateBuffer();
    CameraZ = SceneCameraZ;
    BuildSineTable();
    SetVideoMode(0x13);
    LoadFacePalette();
    // Start on a tick's edge, so that the count is off by less than one tick.
    uint32_t start = dos::TimerTicks();
    while (dos::TimerTicks() == start) {
    }
    start = dos::TimerTicks();
    for (uint32_t i = 0; i < frames; ++i) {
        DrawNextFrame();
        CopyBuffer(BufferSegment, VideoSegment);
    }
    uint32_t ticks = dos::TimerTicks() - start;
    SetVideoMode(3);

    char line[48] = "frames ";
    char number[12];
    int at = 7;
    for (const char* p = Decimal(frames, number); *p;) line[at++] = *p++;
    for (const char* p = " ticks "; *p;) line[at++] = *p++;
    for (const char* p = Decimal(ticks, number); *p;) line[at++] = *p++;
    line[at++] = '\r';
    line[at++] = '\n';
    int32_t file = dos::Create(args.Words[1]);
    if (file < 0 || dos::Write(static_cast<uint16_t>(file), line, static_cast<uint16_t>(at)) != at)
        Halt(1);
    dos::Close(static_cast<uint16_t>(file));
    ReleaseBuffer();
    Halt(0);
}
