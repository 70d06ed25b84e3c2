#include "AllocationCounter.h"
#include "RealAllocationFunctions.h"

namespace
{
    thread_local std::int64_t allocationsOnThisThread = 0;
    thread_local int activeCounters = 0;

    void countAllocation() noexcept
    {
        if (activeCounters > 0)
            ++allocationsOnThisThread;
    }
}

// The test executables are linked with --wrap for the C allocation functions,
// so that the framework's own heap blocks (which bypass operator new) are
// counted too; OperatorNewThroughMalloc.cpp sends operator new to malloc.
extern "C"
{
    void* __wrap_malloc (std::size_t size) { countAllocation(); return __real_malloc (size); }
    void* __wrap_calloc (std::size_t n, std::size_t size) { countAllocation(); return __real_calloc (n, size); }
    void* __wrap_realloc (void* p, std::size_t size) { countAllocation(); return __real_realloc (p, size); }
    void* __wrap_aligned_alloc (std::size_t align, std::size_t size) { countAllocation(); return __real_aligned_alloc (align, size); }
    int __wrap_posix_memalign (void** p, std::size_t align, std::size_t size) { countAllocation(); return __real_posix_memalign (p, align, size); }
    void* __wrap_memalign (std::size_t align, std::size_t size) { countAllocation(); return __real_memalign (align, size); }
}

AllocationCounter::AllocationCounter() : startCount (allocationsOnThisThread) { ++activeCounters; }
AllocationCounter::~AllocationCounter() { --activeCounters; }
std::int64_t AllocationCounter::getCount() const { return allocationsOnThisThread - startCount; }
