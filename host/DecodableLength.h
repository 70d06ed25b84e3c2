#pragma once

#include <juce_core/juce_core.h>

// How much of a FLAC file really decodes, found by decoding all of it, a block
// at a time, with the codec library the framework's reader uses. That reader
// reports the length the header claims and fills whatever it cannot decode
// with silence, so a file cut short reads to its claimed end as if it were
// whole.
class DecodableLength
{
public:
    enum class Codec
    {
        flac
    };

    DecodableLength (const juce::File& file, Codec codec);

    // The frames the decoder produced: none when it could not open the file.
    juce::int64 getNumFrames() const noexcept { return numFrames; }

private:
    juce::int64 numFrames = 0;
};
