// SCREEN FILE: writes the text screen to FILE: the 4,000 bytes of the 80 x 25 cells (character,
// attribute) as display memory holds them, then the cursor row, the cursor column and the video
// mode from the BIOS data area. Exit code 0, or 1 when the file cannot be written.
#include "platform/video_memory.h"
#include "tests/dos/args.h"

extern "C" [[noreturn]] void DosEntry() {
    Arguments args;
    if (args.Count != 1) dos::Exit(2);
    uint8_t mode = dos::PeekByte(dos::BiosDataSegment, 0x49);
    uint8_t tail[3] = {dos::PeekByte(dos::BiosDataSegment, 0x51),
                       dos::PeekByte(dos::BiosDataSegment, 0x50), mode};
    int32_t file = dos::Create(args.Words[0]);
    if (file < 0) dos::Exit(1);
    uint16_t handle = static_cast<uint16_t>(file);
    bool ok = dos::WriteFar(handle, TextSegment(mode), 0, 4000) == 4000 &&
              dos::Write(handle, tail, 3) == 3;
    ok = dos::Close(handle) && ok;
    dos::Exit(ok ? 0 : 1);
}
