// CAPTURE N FILE X Y Z PROGRAM: runs PROGRAM (its full name), a demo, and at each of its first N
// keyboard polls (int 16h function 01h, which the demo makes once per frame, right after its
// copy to the screen) appends the 64,000 bytes of video memory to FILE; at the Nth it puts
// Escape into the keyboard buffer, so that the demo ends there. At the first poll FILE first
// gets three bytes, read from the demo's data at the hexadecimal offsets X, Y and Z (its
// angles). Ends with PROGRAM's exit code, or 251 when a write failed, 252 when PROGRAM could
// not be run or the file not made, 253 when it polled fewer than N times, 254 on a bad argument.
#include "tests/dos/args.h"
#include "tests/dos/exec.h"

extern "C" {
uint16_t CaptureLeft, CaptureHandle, CaptureFailed;
uint16_t CaptureAt[3];
dos::Vector CaptureOldKeyboard;
void CaptureKeyboard();
}

namespace {
constexpr uint8_t KeyboardVector = 0x16;
}  // namespace

extern "C" [[noreturn]] void DosEntry() {
    Arguments args;
    uint32_t frames, at[3];
    if (args.Count != 6 || !ParseNumber(args.Words[0], 10, frames) || frames == 0 ||
        frames > 0xFFFF)
        dos::Exit(254);
    for (int i = 0; i < 3; ++i)
        if (!ParseNumber(args.Words[2 + i], 16, at[i]) || at[i] > 0xFFFF) dos::Exit(254);
    if (!dos::ResizeOwnBlock(dos::Near(__program_paragraphs))) dos::Exit(252);
    int32_t file = dos::Create(args.Words[1]);
    if (file < 0) dos::Exit(252);
    CaptureHandle = static_cast<uint16_t>(file);
    for (int i = 0; i < 3; ++i) CaptureAt[i] = static_cast<uint16_t>(at[i]);
    CaptureLeft = static_cast<uint16_t>(frames);
    CaptureOldKeyboard = dos::GetVector(KeyboardVector);
    dos::SetVector(KeyboardVector, {dos::Near(reinterpret_cast<const void*>(&CaptureKeyboard)),
                                    dos::DataSegment()});
    int16_t code = Execute(args.Words[5], nullptr, 0);
    dos::SetVector(KeyboardVector, CaptureOldKeyboard);
    bool closed = dos::Close(CaptureHandle);
    if (code < 0) dos::Exit(252);
    if (CaptureFailed || !closed) dos::Exit(251);
    if (CaptureLeft) dos::Exit(253);
    dos::Exit(static_cast<uint8_t>(code));
}
