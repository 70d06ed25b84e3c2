#pragma once

#include <cstdint>

// The bytes the process holds on the heap right now, on every thread: every
// form of operator new and the C allocation functions called from code linked
// into the benchmark program (the framework and the transform library
// included), each block counted at its usable size.
struct LiveHeap
{
    static std::int64_t bytes() noexcept;
};
