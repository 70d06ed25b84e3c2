#include "AllocationCounter.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

TEST (AllocationCounter, CountsOnlyTheCallingThreadsAllocationsInsideTheScope)
{
    auto before = std::make_unique<int> (1);

    AllocationCounter counter;
    EXPECT_EQ (counter.getCount(), 0);

    std::vector<int> values (100);
    EXPECT_EQ (counter.getCount(), 1);

    std::thread ([] { auto elsewhere = std::make_unique<double> (2.0); }).join();
    EXPECT_EQ (counter.getCount(), 2); // the std::thread state is allocated here, the int over there is not
}

TEST (AllocationCounter, CountsTheCAllocationFunctionsThatTheFrameworkUses)
{
    AllocationCounter counter;

    // Each step's memory is used, so that the compiler cannot drop the call.
    juce::HeapBlock<float> block (16);
    block[15] = 1.0f;
    block.realloc (32);
    block[31] = block[15];
    block.calloc (8);
    volatile float sink = block[7] + 1.0f;
    EXPECT_EQ (sink, 1.0f);
    EXPECT_EQ (counter.getCount(), 3);
}
