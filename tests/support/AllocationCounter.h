#pragma once

#include <cstdint>

// Counts the heap allocations (every form of operator new, and malloc through
// it) made on the calling thread while an instance lives. Scopes nest.
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    std::int64_t getCount() const;

private:
    std::int64_t startCount;
};
