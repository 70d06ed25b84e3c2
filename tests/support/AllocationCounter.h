#pragma once

#include <cstdint>

// Counts the heap allocations made on the calling thread while an instance
// lives: every form of operator new, and the C allocation functions (malloc,
// calloc, realloc, aligned_alloc, posix_memalign, memalign) called from code linked into
// the test executable, the framework included. Scopes nest.
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    std::int64_t getCount() const;

private:
    std::int64_t startCount;
};
