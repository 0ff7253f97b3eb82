/*
 * Tests the heap on its own, without a machine: where blocks land, when requests are refused and
 * which frees are accepted.
 */
#include "virtual_pc/heap.h"

#include <gtest/gtest.h>

TEST(Heap, FirstBlockStartsAParagraph) {
    Heap heap;
    auto block = heap.Get(64000);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->Offset, 0);
    EXPECT_EQ(block->Segment, Heap::StartSegment);
}

TEST(Heap, CapacityDecidesWhetherTheFrameFits) {
    for (uint32_t capacity : {0u, 1000u, 63999u}) {
        Heap heap(capacity);
        EXPECT_FALSE(heap.Get(64000)) << capacity;
    }
    Heap exact(64000);
    EXPECT_TRUE(exact.Get(64000));
    EXPECT_FALSE(exact.Get(8));
}

TEST(Heap, GivesBackOnlyWhatItHandedOut) {
    Heap heap(70000);
    auto block = heap.Get(64000);
    ASSERT_TRUE(block);
    // Size and address must both match the Get; a refused free leaves the block allocated.
    EXPECT_FALSE(heap.Free(*block, 32000));
    EXPECT_FALSE(heap.Free({8, block->Segment}, 64000));
    EXPECT_TRUE(heap.Free(*block, 64000));
    EXPECT_FALSE(heap.Free(*block, 64000));
    EXPECT_EQ(heap.BlocksInUse(), 0);
    // Two such blocks exceed 70000 bytes, so this needs the freed space.
    auto again = heap.Get(64000);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Segment, block->Segment);
}

TEST(Heap, BlocksAreMultiplesOfEightBytes) {
    Heap heap;
    auto a = heap.Get(3), b = heap.Get(1);
    ASSERT_TRUE(a && b);
    // Compared as linear addresses, segment * 16 + offset: 3 bytes occupy 8.
    EXPECT_EQ(b->Segment * 16 + b->Offset - (a->Segment * 16 + a->Offset), 8);
}
