#pragma once

#include <cstddef>

// Some of FFTW's transform plans allocate a scratch buffer every time they run,
// and the convolver runs them on the audio thread. While a thread is inside
// an AudioThreadScope those buffers come from blocks reserved in the plug-in's
// own static storage, claimed and returned without locks; everywhere else
// (planning on the convolver worker, preparation) FFTW allocates
// from the heap as usual.
class TransformScratch
{
public:
    // Marks the calling thread as an audio thread for its lifetime.
    class AudioThreadScope
    {
    public:
        AudioThreadScope() noexcept;
        ~AudioThreadScope();

        AudioThreadScope (const AudioThreadScope&) = delete;
        AudioThreadScope& operator= (const AudioThreadScope&) = delete;

    private:
        int slot = -1;
    };

    static constexpr std::size_t blockSize = 64 * 1024;
    static constexpr int numBlocks = 32;
    static constexpr std::size_t alignment = 64;

    // A reserved block when the calling thread is marked and one is free and
    // large enough; otherwise aligned memory from the heap.
    static void* allocate (std::size_t size) noexcept;
    static void release (void* memory) noexcept;

    static bool isReservedBlock (const void* memory) noexcept;
    static bool isCallingThreadMarked() noexcept;
};
