// MONO PROGRAM [ARGUMENTS]: runs PROGRAM (its full name) on a VGA whose BIOS says a monochrome
// analogue display is attached (int 10h function 1Ah answering display code 07h), as on a PC with
// a VGA and a monochrome monitor, and ends with its exit code. 252 when it could not be run.
#include "tests/dos/args.h"
#include "tests/dos/exec.h"

extern "C" {
extern uint16_t MonoPreviousVideo[2];  // mono_video.S: the BIOS's int 10h, offset and segment
void MonoVideo();
}

extern "C" [[noreturn]] void DosEntry() {
    Arguments args;
    if (args.Count < 1 || !dos::ResizeOwnBlock(dos::Near(__program_paragraphs))) dos::Exit(252);
    dos::Vector previous = dos::GetVector(0x10);
    MonoPreviousVideo[0] = previous.Offset;
    MonoPreviousVideo[1] = previous.Segment;
    dos::SetVector(0x10,
                   {dos::Near(reinterpret_cast<const void*>(&MonoVideo)), dos::DataSegment()});
    int16_t code = Execute(args.Words[0], args.Words + 1, args.Count - 1);
    dos::SetVector(0x10, previous);
    dos::Exit(code < 0 ? 252 : static_cast<uint8_t>(code));
}
