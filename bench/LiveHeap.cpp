#include "LiveHeap.h"
#include "RealAllocationFunctions.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>

namespace
{
    std::atomic<std::int64_t> liveBytes { 0 };

    void* counted (void* p) noexcept
    {
        if (p != nullptr)
            liveBytes.fetch_add ((std::int64_t) malloc_usable_size (p), std::memory_order_relaxed);

        return p;
    }

    void uncount (void* p) noexcept
    {
        if (p != nullptr)
            liveBytes.fetch_sub ((std::int64_t) malloc_usable_size (p), std::memory_order_relaxed);
    }
}

std::int64_t LiveHeap::bytes() noexcept { return liveBytes.load (std::memory_order_relaxed); }

// The benchmark program is linked with --wrap for these, so that the heap
// blocks of the framework and of the transform library (which bypass operator
// new) are counted too; OperatorNewThroughMalloc.cpp sends operator new to malloc.
extern "C"
{
    void* __wrap_malloc (std::size_t size) { return counted (__real_malloc (size)); }
    void* __wrap_calloc (std::size_t n, std::size_t size) { return counted (__real_calloc (n, size)); }
    void* __wrap_aligned_alloc (std::size_t align, std::size_t size) { return counted (__real_aligned_alloc (align, size)); }
    void* __wrap_memalign (std::size_t align, std::size_t size) { return counted (__real_memalign (align, size)); }
    void __wrap_free (void* p) { uncount (p); __real_free (p); }

    void* __wrap_realloc (void* p, std::size_t size)
    {
        const auto before = p != nullptr ? (std::int64_t) malloc_usable_size (p) : 0;
        auto* moved = __real_realloc (p, size);

        // A failed realloc leaves the old block as it was.
        if (moved != nullptr || size == 0)
            liveBytes.fetch_add ((moved != nullptr ? (std::int64_t) malloc_usable_size (moved) : 0) - before,
                                 std::memory_order_relaxed);

        return moved;
    }

    int __wrap_posix_memalign (void** p, std::size_t align, std::size_t size)
    {
        const auto result = __real_posix_memalign (p, align, size);

        if (result == 0)
            counted (*p);

        return result;
    }
}
