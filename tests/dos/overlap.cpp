// OVERLAP FILE: writes through another segment that overlaps the surface the memory operations
// know, or the screen they copied it to, each after a frame has been drawn, copied and cleared
// their quick way; then copies, clears and copies once more. What the write changed is theirs to
// forget, so that the clear and the copy after it are whole: the surface and the screen must both
// be all 0. One line for each write to FILE: its name and the first offset of the surface, then
// of the screen, that is not 0 (65535 for none).
// Exit code 0, 1 when the file cannot be written or the memory had, 2 on a bad argument.
#include "platform/dos/platform_dos.h"
#include "platform/platform.h"
#include "program/raster/quad_fill.h"
#include "tests/dos/args.h"

namespace {

constexpr uint16_t Screen = 0xA000;
constexpr uint16_t Bytes = 64000;
// A block of its own with room on both sides of the surface, so that a write that starts below
// the surface or runs past its end writes only the block.
constexpr uint16_t Below = 0x100, BlockParagraphs = Below + 4000 + 0x100;
uint16_t Block, Surface;

struct Write {
    const char* Name;
    void (*Do)();
};
const Write Writes[] = {
    // Inside the surface, through segments that start within it.
    {"add", [] { AddToBytes(static_cast<uint16_t>(Surface + 0x10), 0, 8, 9); }},
    {"add-row", [] { AddToRow(static_cast<uint16_t>(Surface + 0x14), 0, 3, 10, 9); }},
    {"fill", [] { FillWords(static_cast<uint16_t>(Surface + 0xF00), 0x0909, 1000); }},
    {"move", [] { MoveDwords(Block, static_cast<uint16_t>(Surface + 0x20), 16); }},
    // From below it, four bytes into it; and the surface's own run that leaves its end.
    {"fill-below", [] { FillWords(Block, 0x0909, Below * 8 + 2); }},
    {"add-past-end", [] { AddToBytes(Surface, Bytes - 10, 20, 9); }},
    // The screen, through segments that start within it.
    {"add-screen", [] { AddToBytes(Screen + 0x10, 0, 8, 9); }},
    {"fill-screen", [] { FillWords(Screen + 0xF00, 0x0909, 100); }},
    {"move-screen", [] { MoveDwords(Block, Screen + 0x40, 16); }},
};

// The first offset of the segment's 64,000 bytes that is not 0, or 65535.
uint16_t FirstNotZero(uint16_t segment) {
    for (uint16_t at = 0; at < Bytes; ++at)
        if (dos::PeekByte(segment, at)) return at;
    return 0xFFFF;
}

}  // namespace

extern "C" [[noreturn]] void DosEntry() {
    PlatformStartUp();
    Arguments args;
    if (args.Count != 1) Halt(2);
    Block = dos::Allocate(BlockParagraphs);
    if (!Block) Halt(1);
    Surface = static_cast<uint16_t>(Block + Below);
    int32_t file = dos::Create(args.Words[0]);
    if (file < 0) Halt(1);
    uint16_t handle = static_cast<uint16_t>(file);
    for (const Write& write : Writes) {
        VideoBiosSetMode(0x13);
        FillWords(Block, 0x0909, Below * 8);  // the bytes that "move" copies
        // Filled whole with another byte first, the surface is then cleared whole: each write is
        // tried from all 0, whatever the one before left.
        FillWords(Surface, 0x0101, Bytes / 2);
        FillWords(Surface, 0, Bytes / 2);
        FillQuad(160, 70, 190, 100, 160, 130, 130, 100, 5, Surface);
        MoveDwords(Surface, Screen, Bytes / 4);
        FillWords(Surface, 0, Bytes / 2);
        write.Do();
        MoveDwords(Surface, Screen, Bytes / 4);
        FillWords(Surface, 0, Bytes / 2);
        MoveDwords(Surface, Screen, Bytes / 4);
        char line[64], number[12];
        char* at = Append(line, write.Name);
        at = Append(Append(at, " "), Decimal(FirstNotZero(Surface), number));
        at = Append(Append(at, " "), Decimal(FirstNotZero(Screen), number));
        at = Append(at, "\r\n");
        if (dos::Write(handle, line, static_cast<uint16_t>(at - line)) != at - line) Halt(1);
    }
    VideoBiosSetMode(3);
    if (!dos::Close(handle) || !dos::Free(Block)) Halt(1);
    Halt(0);
}
