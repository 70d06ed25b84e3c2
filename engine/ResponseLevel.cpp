#include "ResponseLevel.h"

#include <cmath>

juce::AudioBuffer<float> ResponseLevel::trimmed (const juce::AudioBuffer<float>& response)
{
    const auto threshold = juce::Decibels::decibelsToGain (-80.0f);
    const auto numChannels = juce::jmin (response.getNumChannels(), 2);
    const auto numSamples = response.getNumSamples();

    auto silentAtStart = numSamples;
    auto silentAtEnd = numSamples;

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto* samples = response.getReadPointer (channel);
        const auto audible = [threshold] (float sample) { return std::abs (sample) >= threshold; };

        int first = 0;
        while (first < numSamples && ! audible (samples[first]))
            ++first;

        int last = numSamples;
        while (last > 0 && ! audible (samples[last - 1]))
            --last;

        silentAtStart = juce::jmin (silentAtStart, first);
        silentAtEnd = juce::jmin (silentAtEnd, numSamples - last);
    }

    if (silentAtStart == numSamples)
    {
        juce::AudioBuffer<float> silence (numChannels, 1);
        silence.clear();
        return silence;
    }

    const auto length = juce::jmax (1, numSamples - (silentAtStart + silentAtEnd));
    juce::AudioBuffer<float> result (numChannels, length);

    for (int channel = 0; channel < numChannels; ++channel)
        result.copyFrom (channel, 0, response.getReadPointer (channel, silentAtStart), length);

    return result;
}

float ResponseLevel::normalisationFactor (const juce::AudioBuffer<float>& response)
{
    float largestSumOfSquares = 0.0f;

    for (int channel = 0; channel < response.getNumChannels(); ++channel)
    {
        const auto* samples = response.getReadPointer (channel);
        float sum = 0.0f;

        for (int i = 0; i < response.getNumSamples(); ++i)
            sum = sum + samples[i] * samples[i];

        largestSumOfSquares = juce::jmax (largestSumOfSquares, sum);
    }

    if (largestSumOfSquares < 1.0e-8f)
        return 1.0f;

    return 0.125f / std::sqrt (largestSumOfSquares);
}
