// LOOP X Y Z N FILE: the demo's own frame loop (advance, clear, draw, wait for the retrace, copy,
// poll the keyboard) from start angles X, Y, Z for N frames, or until Escape, and writes
// "frames N time T missed M" to FILE: T the time from the first retrace to the last in PIT counts
// (1,193,182 a second), M the frames that took more than one refresh to come round. The PIT
// (channel 2, the speaker left silent) is read as each retrace begins, which adds a few
// instructions to every frame. Exit code 0, 1 when the file cannot be written, 2 on a bad
// argument.
#include "tests/dos/frame_helpers.h"

namespace {

constexpr uint8_t Escape = 27;
// One refresh of the 70.086 Hz display, and a half more: a frame that took longer missed one.
constexpr uint32_t LateCounts = 1193182 * 3 / 2 / 70;

}  // namespace

extern "C" [[noreturn]] void DosEntry() {
    PlatformStartUp();
    Arguments words;
    FrameArguments args = ReadFrameArguments(words, 1, UINT32_MAX);
    ShowScene(args.Angle);
    StartChannel2();

    uint32_t shown = 0, time = 0, missed = 0;
    uint16_t last = 0;
    uint8_t key = 0;
    do {
        DrawNextFrame();
        WaitRetrace();
        uint16_t now = ReadChannel2();
        if (shown) {
            // Every frame takes less than the counter's period of 65,536 counts (55 ms).
            uint16_t elapsed = static_cast<uint16_t>(last - now);
            time += elapsed;
            if (elapsed > LateCounts) ++missed;
        }
        last = now;
        CopyBuffer(BufferSegment, VideoSegment);
        if (KeyPressed()) key = ReadKey();
        ++shown;
    } while (key != Escape && shown < args.Frames);

    char line[64], number[12];
    char* at = Append(line, "frames ");
    at = Append(at, Decimal(shown, number));
    at = Append(at, " time ");
    at = Append(at, Decimal(time, number));
    at = Append(at, " missed ");
    at = Append(at, Decimal(missed, number));
    at = Append(at, "\r\n");
    EndWithResult(args.File, line, static_cast<uint16_t>(at - line));
}
