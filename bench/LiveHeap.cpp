#include "LiveHeap.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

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

    void* allocate (std::size_t size)
    {
        if (auto* p = std::malloc (size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }

    void* allocateAligned (std::size_t size, std::align_val_t alignment)
    {
        const auto align = static_cast<std::size_t> (alignment);
        const auto rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;

        if (auto* p = std::aligned_alloc (align, rounded))
            return p;

        throw std::bad_alloc();
    }
}

std::int64_t LiveHeap::bytes() noexcept { return liveBytes.load (std::memory_order_relaxed); }

// The benchmark program is linked with --wrap for these, so that the
// framework's own heap blocks (which bypass operator new) are counted too;
// operator new below reaches them through malloc.
extern "C"
{
    void* __real_malloc (std::size_t);
    void* __real_calloc (std::size_t, std::size_t);
    void* __real_realloc (void*, std::size_t);
    void* __real_aligned_alloc (std::size_t, std::size_t);
    int __real_posix_memalign (void**, std::size_t, std::size_t);
    void __real_free (void*);

    void* __wrap_malloc (std::size_t size) { return counted (__real_malloc (size)); }
    void* __wrap_calloc (std::size_t n, std::size_t size) { return counted (__real_calloc (n, size)); }
    void* __wrap_aligned_alloc (std::size_t align, std::size_t size) { return counted (__real_aligned_alloc (align, size)); }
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

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }

void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
