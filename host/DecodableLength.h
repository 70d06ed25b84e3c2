#pragma once

#include <juce_core/juce_core.h>

// How much of a FLAC or Ogg Vorbis file really decodes, found by decoding all
// of it, a block at a time, with the codec libraries the framework's readers
// use. Those readers report the length the stream claims and fill whatever
// they cannot decode with silence, so a file cut short or missing a part reads
// to its claimed end as if it were whole.
class DecodableLength
{
public:
    enum class Codec
    {
        flac,
        oggVorbis
    };

    DecodableLength (const juce::File& file, Codec codec);

    // The frames the decoder produced: none when it could not open the file.
    juce::int64 getNumFrames() const noexcept { return numFrames; }

    // False when a logical stream begins in an Ogg file and does not end
    // there. A cut Ogg file claims only the frames of its last whole page, so
    // its lost end shows only as the missing end-of-stream mark. A FLAC file
    // has no such mark; its header tells its length.
    bool reachesEndOfStream() const noexcept { return endsItsStreams; }

private:
    juce::int64 numFrames = 0;
    bool endsItsStreams = true;
};
