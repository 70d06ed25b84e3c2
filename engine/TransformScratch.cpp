#include "TransformScratch.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>

#include <malloc.h>
#include <pthread.h>

namespace
{
    // Enough for every audio thread a host runs at once, each holding at most a
    // few nested buffers.
    constexpr int maximumMarkedThreads = 64;

    std::array<std::atomic<std::uintptr_t>, maximumMarkedThreads> markedThreads {};
    std::array<std::atomic<bool>, TransformScratch::numBlocks> blockInUse {};

    // Zero-initialised static storage: nothing is allocated, and only the pages
    // a transform touches become resident.
    alignas (TransformScratch::alignment) unsigned char blocks[TransformScratch::numBlocks][TransformScratch::blockSize];

    std::uintptr_t callingThread() noexcept
    {
        return (std::uintptr_t) pthread_self();
    }
}

TransformScratch::AudioThreadScope::AudioThreadScope() noexcept
{
    const auto self = callingThread();

    for (int i = 0; i < maximumMarkedThreads; ++i)
    {
        std::uintptr_t expected = 0;

        if (markedThreads[(size_t) i].compare_exchange_strong (expected, self))
        {
            slot = i;
            return;
        }
    }
}

TransformScratch::AudioThreadScope::~AudioThreadScope()
{
    if (slot >= 0)
        markedThreads[(size_t) slot].store (0);
}

bool TransformScratch::isCallingThreadMarked() noexcept
{
    const auto self = callingThread();

    for (const auto& marked : markedThreads)
        if (marked.load (std::memory_order_relaxed) == self)
            return true;

    return false;
}

bool TransformScratch::isReservedBlock (const void* memory) noexcept
{
    const auto address = (std::uintptr_t) memory;
    const auto first = (std::uintptr_t) &blocks[0][0];
    return address >= first && address < first + sizeof (blocks);
}

void* TransformScratch::allocate (std::size_t size) noexcept
{
    if (size <= blockSize && isCallingThreadMarked())
        for (int i = 0; i < numBlocks; ++i)
            if (! blockInUse[(size_t) i].exchange (true, std::memory_order_acquire))
                return blocks[i];

    return memalign (alignment, size);
}

void TransformScratch::release (void* memory) noexcept
{
    if (isReservedBlock (memory))
    {
        const auto index = ((std::uintptr_t) memory - (std::uintptr_t) &blocks[0][0]) / blockSize;
        blockInUse[index].store (false, std::memory_order_release);
        return;
    }

    free (memory);
}

#if JUCE_DSP_USE_STATIC_FFTW
// FFTW takes all of its memory through these two functions; defining them here
// keeps the library's own versions out of the link.
extern "C"
{
    void* fftwf_kernel_malloc (std::size_t size) { return TransformScratch::allocate (size); }
    void fftwf_kernel_free (void* memory) { TransformScratch::release (memory); }
}
#endif
