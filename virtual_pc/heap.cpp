/*
 * Bookkeeping lives outside the PC's memory, in a list sorted by address; gaps between its entries
 * are the free space, so freed neighbours need no merging.
 */
#include "virtual_pc/heap.h"

void Heap::SetCapacity(uint32_t capacity) {
    capacity_ = capacity < MaximumCapacity ? capacity : MaximumCapacity;
}

std::optional<FarPointer> Heap::Get(uint16_t size) {
    uint32_t need = Rounded(size);
    uint32_t at = 0;
    auto place = blocks_.begin();
    for (; place != blocks_.end(); ++place) {
        if (place->Start - at >= need) break;  // first fit
        at = place->Start + place->Size;
    }
    if (at + need > capacity_) return std::nullopt;
    blocks_.insert(place, Block{at, need});
    // For at = 24, linear is 0x20018, giving segment 0x2001, offset 8.
    uint32_t linear = StartSegment * 16u + at;
    return FarPointer{uint16_t(linear & 15), uint16_t(linear >> 4)};
}

bool Heap::Free(FarPointer block, uint16_t size) {
    // An address below the heap wraps to a huge start and matches nothing.
    uint32_t start = block.Segment * 16u + block.Offset - StartSegment * 16u;
    for (auto it = blocks_.begin(); it != blocks_.end(); ++it) {
        if (it->Start == start && it->Size == Rounded(size)) {
            blocks_.erase(it);
            return true;
        }
    }
    return false;
}
