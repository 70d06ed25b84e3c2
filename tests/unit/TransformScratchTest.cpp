/*
 * Tests a scratch allocator whose reserved blocks are handed out only to threads marked by an
 * AudioThreadScope, for the scope's lifetime. Unmarked threads, requests over blockSize, and
 * requests made while all numBlocks blocks are claimed go to the heap instead, still aligned. A
 * released block is served again, and marking one thread leaves others unmarked.
 */
#include "TransformScratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

namespace
{
    bool isAligned (const void* memory)
    {
        // Checks the address itself, modulo the allocator's alignment, for heap and reserved
        // blocks alike.
        return (std::uintptr_t) memory % TransformScratch::alignment == 0;
    }
}

TEST (TransformScratch, OnlyAMarkedThreadIsServedFromTheReservedBlocks)
{
    auto* unmarked = TransformScratch::allocate (4096);
    EXPECT_FALSE (TransformScratch::isReservedBlock (unmarked));
    EXPECT_TRUE (isAligned (unmarked));
    TransformScratch::release (unmarked);

    {
        const TransformScratch::AudioThreadScope scope;
        EXPECT_TRUE (TransformScratch::isCallingThreadMarked());

        auto* reserved = TransformScratch::allocate (4096);
        EXPECT_TRUE (TransformScratch::isReservedBlock (reserved));
        EXPECT_TRUE (isAligned (reserved));

        // Too large for a block: the heap, even on a marked thread.
        auto* large = TransformScratch::allocate (TransformScratch::blockSize + 1);
        EXPECT_FALSE (TransformScratch::isReservedBlock (large));

        TransformScratch::release (large);
        TransformScratch::release (reserved);
    }

    EXPECT_FALSE (TransformScratch::isCallingThreadMarked());
}

TEST (TransformScratch, ReleasedBlocksAreReusedAndExhaustionFallsBackToTheHeap)
{
    const TransformScratch::AudioThreadScope scope;
    std::vector<void*> claimed;

    for (int i = 0; i < TransformScratch::numBlocks; ++i)
    {
        claimed.push_back (TransformScratch::allocate (TransformScratch::blockSize));
        ASSERT_TRUE (TransformScratch::isReservedBlock (claimed.back())) << "block " << i;
        std::fill_n (static_cast<unsigned char*> (claimed.back()), TransformScratch::blockSize, (unsigned char) i);
    }

    // Only neighbouring claims are compared, so this checks that each allocation moved on to a
    // different block.
    for (size_t i = 1; i < claimed.size(); ++i)
        EXPECT_NE (claimed[i], claimed[i - 1]);

    // With every reserved block claimed, even a 16-byte request on a marked thread falls back to
    // the heap.
    auto* overflow = TransformScratch::allocate (16);
    EXPECT_FALSE (TransformScratch::isReservedBlock (overflow));
    TransformScratch::release (overflow);

    // Block 5 is then the only free block, so the next small request must return exactly that
    // address.
    TransformScratch::release (claimed[5]);
    EXPECT_EQ (TransformScratch::allocate (16), claimed[5]);

    for (auto* block : claimed)
        TransformScratch::release (block);
}

TEST (TransformScratch, ThreadsAreMarkedIndependently)
{
    const TransformScratch::AudioThreadScope scope;
    // Started opposite to the expected values, so a lambda that never ran fails both checks.
    bool otherThreadMarked = true;
    bool otherThreadMarkedInItsScope = false;

    std::thread other ([&]
    {
        otherThreadMarked = TransformScratch::isCallingThreadMarked();
        const TransformScratch::AudioThreadScope otherScope;
        otherThreadMarkedInItsScope = TransformScratch::isCallingThreadMarked();
    });
    // Joining before the checks makes the other thread's writes to both flags visible here.
    other.join();

    EXPECT_FALSE (otherThreadMarked);
    EXPECT_TRUE (otherThreadMarkedInItsScope);
    // The other thread's scope ending leaves this thread's mark in place.
    EXPECT_TRUE (TransformScratch::isCallingThreadMarked());
}
