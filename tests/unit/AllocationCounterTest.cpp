#include "AllocationCounter.h"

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
