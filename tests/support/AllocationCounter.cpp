#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
    thread_local std::int64_t allocationsOnThisThread = 0;
    thread_local int activeCounters = 0;

    void countAllocation() noexcept
    {
        if (activeCounters > 0)
            ++allocationsOnThisThread;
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

// The test executables are linked with --wrap for the C allocation functions,
// so that the framework's own heap blocks (which bypass operator new) are
// counted too; operator new below reaches them through malloc.
extern "C"
{
    void* __real_malloc (std::size_t);
    void* __real_calloc (std::size_t, std::size_t);
    void* __real_realloc (void*, std::size_t);
    void* __real_aligned_alloc (std::size_t, std::size_t);
    int __real_posix_memalign (void**, std::size_t, std::size_t);

    void* __wrap_malloc (std::size_t size) { countAllocation(); return __real_malloc (size); }
    void* __wrap_calloc (std::size_t n, std::size_t size) { countAllocation(); return __real_calloc (n, size); }
    void* __wrap_realloc (void* p, std::size_t size) { countAllocation(); return __real_realloc (p, size); }
    void* __wrap_aligned_alloc (std::size_t align, std::size_t size) { countAllocation(); return __real_aligned_alloc (align, size); }
    int __wrap_posix_memalign (void** p, std::size_t align, std::size_t size) { countAllocation(); return __real_posix_memalign (p, align, size); }
}

AllocationCounter::AllocationCounter() : startCount (allocationsOnThisThread) { ++activeCounters; }
AllocationCounter::~AllocationCounter() { --activeCounters; }
std::int64_t AllocationCounter::getCount() const { return allocationsOnThisThread - startCount; }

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
