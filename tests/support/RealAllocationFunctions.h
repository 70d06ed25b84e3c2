#pragma once

#include <cstddef>

// The C allocation functions themselves, under the names the linker's --wrap
// gives them, for the wrappers that count on top of them.
extern "C"
{
    void* __real_malloc (std::size_t);
    void* __real_calloc (std::size_t, std::size_t);
    void* __real_realloc (void*, std::size_t);
    void* __real_aligned_alloc (std::size_t, std::size_t);
    int __real_posix_memalign (void**, std::size_t, std::size_t);
    void* __real_memalign (std::size_t, std::size_t);
    void __real_free (void*);
}
