#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstring>

// Uniform noise between -peak and peak, channel after channel, continuing the
// generator's sequence.
inline void fillWithNoise (juce::AudioBuffer<float>& buffer, juce::Random& random, float peak = 1.0f)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int n = 0; n < buffer.getNumSamples(); ++n)
            buffer.setSample (c, n, (random.nextFloat() * 2.0f - 1.0f) * peak);
}

inline juce::AudioBuffer<float> makeNoise (int numChannels, int numSamples, juce::int64 seed, float peak = 1.0f)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    fillWithNoise (buffer, random, peak);
    return buffer;
}

// Bit for bit, so that a zero of the other sign counts as a difference.
inline bool isBitwiseEqual (const juce::AudioBuffer<float>& a, int channelOfA,
                            const juce::AudioBuffer<float>& b, int channelOfB)
{
    return a.getNumSamples() == b.getNumSamples()
        && std::memcmp (a.getReadPointer (channelOfA), b.getReadPointer (channelOfB),
                        sizeof (float) * (size_t) a.getNumSamples()) == 0;
}

inline bool isBitwiseEqual (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels())
        return false;

    for (int c = 0; c < a.getNumChannels(); ++c)
        if (! isBitwiseEqual (a, c, b, c))
            return false;

    return true;
}
