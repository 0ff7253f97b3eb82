// LOOP X Y Z N FILE: the demo's own frame loop (advance, clear, draw, wait for the retrace, copy,
// poll the keyboard) from start angles X, Y, Z for N frames, or until Escape, and writes
// "frames N time T missed M" to FILE: T the time from the first retrace to the last in PIT counts
// (1,193,182 a second), M the frames that took more than one refresh to come round. The PIT
// (channel 2, the speaker left silent) is read as each retrace begins, which adds a few
// instructions to every frame. Exit code 0, 1 when the file cannot be written, 2 on a bad
// argument.
#include "display/display.h"
#include "dos/args.h"
#include "geometry/cube.h"
#include "geometry/sine_table.h"
#include "platform/dos/platform_dos.h"

namespace {

constexpr uint16_t PitControl = 0x43, PitChannel2 = 0x42, SpeakerPort = 0x61;
constexpr uint8_t Escape = 27;
// One refresh of the 70.086 Hz display, and a half more: a frame that took longer missed one.
constexpr uint32_t LateCounts = 1193182 * 3 / 2 / 70;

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

char* Append(char* at, const char* text) {
    while (*text) *at++ = *text++;
    return at;
}

}  // namespace

extern "C" [[noreturn]] void DosEntry() {
    PlatformStartUp();
    Arguments args;
    uint32_t angle[3], frames;
    if (args.Count != 5) Halt(2);
    for (int i = 0; i < 3; ++i)
        if (!ParseNumber(args.Words[i], 10, angle[i]) || angle[i] > 255) Halt(2);
    if (!ParseNumber(args.Words[3], 10, frames) || frames == 0) Halt(2);

    AllocateBuffer();
    AngleX = static_cast<uint8_t>(angle[0]);
    AngleY = static_cast<uint8_t>(angle[1]);
    AngleZ = static_cast<uint8_t>(angle[2]);
    CameraZ = -350;
    BuildSineTable();
    SetVideoMode(0x13);
    LoadFacePalette();
    StartChannel2();

    uint32_t shown = 0, time = 0, missed = 0;
    uint16_t last = 0;
    uint8_t key = 0;
    do {
        AdvanceAngles(3, 1, 2);
        ClearBuffer(0, BufferSegment);
        DrawObject(CubeModel, BufferSegment, 160, 100);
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
    } while (key != Escape && shown < frames);
    SetVideoMode(3);

    char line[64], number[12];
    char* at = Append(line, "frames ");
    at = Append(at, Decimal(shown, number));
    at = Append(at, " time ");
    at = Append(at, Decimal(time, number));
    at = Append(at, " missed ");
    at = Append(at, Decimal(missed, number));
    at = Append(at, "\r\n");
    uint16_t length = static_cast<uint16_t>(at - line);
    int32_t file = dos::Create(args.Words[4]);
    if (file < 0 || dos::Write(static_cast<uint16_t>(file), line, length) != length) Halt(1);
    dos::Close(static_cast<uint16_t>(file));
    ReleaseBuffer();
    Halt(0);
}
