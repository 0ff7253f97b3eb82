// The program's heap: it starts on a paragraph boundary and hands out blocks in multiples of
// 8 bytes from its start, up to a settable capacity.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/platform.h"

class Heap {
  public:
    static constexpr uint16_t StartSegment = 0x2000;
    static constexpr uint32_t MaximumCapacity = 0xA0000 - StartSegment * 16u;  // up to video memory

    explicit Heap(uint32_t capacity = MaximumCapacity) { SetCapacity(capacity); }
    void SetCapacity(uint32_t capacity);

    std::optional<FarPointer> Get(uint16_t size);
    bool Free(FarPointer block, uint16_t size);  // false when no such block was handed out
    int BlocksInUse() const { return int(blocks_.size()); }

  private:
    struct Block {
        uint32_t Start, Size;  // bytes from the heap's start
    };
    static uint32_t Rounded(uint16_t size) { return (size + 7u) & ~7u; }

    uint32_t capacity_ = 0;
    std::vector<Block> blocks_;  // in address order
};
