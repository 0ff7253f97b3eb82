// BREAK N PROGRAM [ARGUMENTS]: runs PROGRAM (its full name) and after N timer ticks raises a
// Ctrl-Break as the BIOS does, followed by one more keystroke. Ends with PROGRAM's exit code,
// or 249 when keystrokes were left in the buffer, 250 when PROGRAM did not give back the break
// vector, 252 when it could not be run, 254 on a bad argument.
#include "tests/dos/args.h"
#include "tests/dos/exec.h"

extern "C" {
uint16_t BreakCountdown;
dos::Vector BreakOldTick;
void BreakTick();
}

namespace {
constexpr uint8_t TimerTick = 0x1C;
constexpr uint8_t BreakVector = 0x1B;

bool KeyWaiting() {
    bool none;
    uint16_t ax = 0x0100;
    asm volatile("int $0x16" : "+a"(ax), "=@ccz"(none) : : "memory");
    return !none;
}
}  // namespace

extern "C" [[noreturn]] void DosEntry() {
    Arguments args;
    uint32_t ticks;
    if (args.Count < 2 || !ParseNumber(args.Words[0], 10, ticks) || ticks == 0 || ticks > 0xFFFF)
        dos::Exit(254);
    if (!dos::ResizeOwnBlock(dos::Near(__program_paragraphs))) dos::Exit(252);
    dos::Vector breakBefore = dos::GetVector(BreakVector);
    BreakOldTick = dos::GetVector(TimerTick);
    BreakCountdown = static_cast<uint16_t>(ticks);
    dos::SetVector(TimerTick,
                   {dos::Near(reinterpret_cast<const void*>(&BreakTick)), dos::DataSegment()});
    int16_t code = Execute(args.Words[1], args.Words + 2, args.Count - 2);
    dos::SetVector(TimerTick, BreakOldTick);
    dos::Vector breakAfter = dos::GetVector(BreakVector);
    if (code < 0) dos::Exit(252);
    if (breakAfter.Offset != breakBefore.Offset || breakAfter.Segment != breakBefore.Segment)
        dos::Exit(250);
    if (KeyWaiting()) dos::Exit(249);
    dos::Exit(static_cast<uint8_t>(code));
}
