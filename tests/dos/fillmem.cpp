// FILLMEM: fills every free paragraph of conventional memory with a pattern and gives it back, as
// earlier programs leave a real PC's memory: the next program's memory, its heap included, is not
// DOSBox's zeroes. Exit code 0, 250 or 251 when the memory could not be had.
#include "tests/dos/args.h"

extern "C" {
extern char __program_paragraphs[];  // from the linker script
}

extern "C" [[noreturn]] void DosEntry() {
    if (!dos::ResizeOwnBlock(dos::Near(__program_paragraphs))) dos::Exit(250);
    uint16_t largest = 0;
    dos::Allocate(0xFFFF, &largest);
    uint16_t block = dos::Allocate(largest);
    if (!block) dos::Exit(251);
    // A byte that runs through every value but 0, 4 KiB (256 paragraphs) at a time.
    uint8_t value = 0x5A;
    for (uint32_t done = 0; done < largest; done += 256) {
        uint16_t segment = static_cast<uint16_t>(block + done);
        uint16_t bytes =
            largest - done >= 256 ? 4096 : static_cast<uint16_t>((largest - done) * 16);
        for (uint16_t at = 0; at < bytes; ++at) {
            dos::PokeByte(segment, at, value);
            value = static_cast<uint8_t>(value % 255 + 1);
        }
    }
    dos::Free(block);
    dos::Exit(0);
}
