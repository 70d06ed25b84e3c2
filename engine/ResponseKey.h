#pragma once

#include <cstddef>

// Which response a convolver holds: the style's embedded file, the makeup gain
// it carries, the rate it was levelled for, and the channels the convolver
// was prepared for (which the convolver stage fills in). Two convolvers with
// equal keys play the same.
struct ResponseKey
{
    const char* data = nullptr;
    size_t size = 0;
    float gain = 1.0f;
    double sampleRate = 0.0;
    int numChannels = 0;

    // No response at all: the convolver stage plays silence.
    bool isNone() const noexcept { return data == nullptr; }

    bool operator== (const ResponseKey& other) const noexcept
    {
        return data == other.data && size == other.size && gain == other.gain
            && sampleRate == other.sampleRate && numChannels == other.numChannels;
    }

    bool operator!= (const ResponseKey& other) const noexcept { return ! operator== (other); }
};
