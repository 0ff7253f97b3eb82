// BENCH N FILE: times N frames of the demo's work, everything of a frame but the wait for the
// retrace (advance, clear, draw, copy to the screen), with the BIOS timer tick count, and writes
// "frames N ticks T" to FILE. A tick is 65536 / 1193182 s, about 1/18.2 s.
#include "tests/dos/frame_helpers.h"

extern "C" [[noreturn]] void DosEntry() {
    PlatformStartUp();
    Arguments args;
    uint32_t frames;
    if (args.Count != 2 || !ParseNumber(args.Words[0], 10, frames)) Halt(2);

    const uint8_t angles[3] = {};
    ShowScene(angles);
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

    char line[48], number[12];
    char* at = Append(line, "frames ");
    at = Append(at, Decimal(frames, number));
    at = Append(at, " ticks ");
    at = Append(at, Decimal(ticks, number));
    at = Append(at, "\r\n");
    EndWithResult(args.Words[1], line, static_cast<uint16_t>(at - line));
}
