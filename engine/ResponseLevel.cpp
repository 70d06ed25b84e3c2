/*
 * Reproduces the convolver's trim and energy normalisation on a response. audibleRange finds the
 * span of samples at or above -80 dBFS across the given channels. trimmed copies that span out of
 * the first two channels. normalisationFactor scales by the energy of the loudest channel.
 */
#include "ResponseLevel.h"

#include <cmath>

juce::Range<int> ResponseLevel::audibleRange (const juce::AudioBuffer<float>& response, int numChannels)
{
    const auto threshold = juce::Decibels::decibelsToGain (-80.0f);
    const auto numSamples = response.getNumSamples();
    const auto audible = [threshold] (float sample) { return std::abs (sample) >= threshold; };

    auto first = numSamples;
    auto end = 0;

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto* samples = response.getReadPointer (channel);

        // Each channel only searches before the earliest audible sample found so far, and the
        // backward scan below only searches past the latest end. E.g. if channel 0 is audible from
        // 10 to 500, channel 1 only checks indices below 10 and above 500.
        for (int i = 0; i < first; ++i)
            if (audible (samples[i]))
            {
                first = i;
                break;
            }

        for (int i = numSamples; i > end; --i)
            if (audible (samples[i - 1]))
            {
                end = i;
                break;
            }
    }

    // With nothing audible, first stays at numSamples and end stays at 0, so the range comes out
    // empty.
    return first < end ? juce::Range<int> (first, end) : juce::Range<int>();
}

juce::AudioBuffer<float> ResponseLevel::trimmed (const juce::AudioBuffer<float>& response)
{
    const auto numChannels = juce::jmin (response.getNumChannels(), 2);
    const auto audible = audibleRange (response, numChannels);

    if (audible.isEmpty())
    {
        // An empty range still yields one frame, so the convolver never receives a zero-length
        // response.
        juce::AudioBuffer<float> silence (numChannels, 1);
        silence.clear();
        return silence;
    }

    juce::AudioBuffer<float> result (numChannels, audible.getLength());

    for (int channel = 0; channel < numChannels; ++channel)
        result.copyFrom (channel, 0, response.getReadPointer (channel, audible.getStart()), audible.getLength());

    return result;
}

float ResponseLevel::normalisationFactor (const juce::AudioBuffer<float>& response)
{
    float largestSumOfSquares = 0.0f;

    for (int channel = 0; channel < response.getNumChannels(); ++channel)
    {
        const auto* samples = response.getReadPointer (channel);
        float sum = 0.0f;

        // The sum is kept in float and runs from the first sample on, so rounding follows the same
        // order as the convolver's own normalisation.
        for (int i = 0; i < response.getNumSamples(); ++i)
            sum = sum + samples[i] * samples[i];

        largestSumOfSquares = juce::jmax (largestSumOfSquares, sum);
    }

    if (largestSumOfSquares < 1.0e-8f)
        return 1.0f;

    return 0.125f / std::sqrt (largestSumOfSquares);
}
