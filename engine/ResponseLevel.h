#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The framework's convolver can trim a response and normalise its energy, but it
// does both before anything else, on the response as handed over. A response
// that already carries its style's makeup gain is trimmed and normalised here
// instead, exactly as the convolver would have done it to the response alone,
// and handed over with both of the convolver's steps off.
struct ResponseLevel
{
    // The part of the first two channels (the convolver keeps no more) that the
    // convolver's trim keeps: everything between the first and the last sample
    // at or above -80 dBFS in any channel; one silent sample when none is.
    static juce::AudioBuffer<float> trimmed (const juce::AudioBuffer<float>& response);

    // The frames from the first to the last sample at or above -80 dBFS in any
    // of the first channels given; empty when none is.
    static juce::Range<int> audibleRange (const juce::AudioBuffer<float>& response, int numChannels);

    // The factor by which the convolver's energy normalisation scales a
    // response: 0.125 over the root of the largest sum of squares of a channel,
    // summed in single precision from the first sample on; 1 for a response
    // whose every channel sums to less than 1e-8.
    static float normalisationFactor (const juce::AudioBuffer<float>& response);
};
