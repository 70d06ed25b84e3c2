/*
 * Computes the largest output magnitude the plug-in may produce. The constructor reads every WAV
 * response in the responses directory and resamples each to the session rate. It then normalises
 * each one as the convolver does and keeps the largest sum of absolute sample values. forInputPeak
 * combines that sum with fixed gain ranges.
 */
#include "OutputBound.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // Linear interpolation at positions in double precision to the ceiling of
    // the scaled length, as the plug-in resamples a response whose rate differs.
    juce::AudioBuffer<float> resampled (const juce::AudioBuffer<float>& in, double fileRate, double rate)
    {
        // Within 1 Hz of the rate, the response is used as it is.
        if (std::abs (fileRate - rate) <= 1.0)
            return in;

        const auto ratio = rate / fileRate;
        const auto length = in.getNumSamples();
        // For example, 44100 Hz to 48000 Hz turns 1000 samples into ceil(1088.4) = 1089.
        const auto newLength = (int) std::ceil ((double) length * ratio);
        juce::AudioBuffer<float> out (in.getNumChannels(), newLength);

        for (int c = 0; c < in.getNumChannels(); ++c)
        {
            const auto* x = in.getReadPointer (c);

            for (int i = 0; i < newLength; ++i)
            {
                const auto pos = (double) i / ratio;
                const auto k = juce::jmin ((int) pos, length - 1);
                // At the end, k + 1 is clamped, so the last position repeats the last sample.
                const auto k1 = juce::jmin (k + 1, length - 1);
                out.setSample (c, i, (float) ((double) (x[k1] - x[k]) * (pos - k) + (double) x[k]));
            }
        }

        return out;
    }

    // The convolver keeps two channels at most, cuts the leading and trailing
    // run below -80 dB common to all channels and scales the loudest channel's
    // energy to 1/64.
    double normalisedSum (const juce::AudioBuffer<float>& response)
    {
        const auto numChannels = juce::jmin (2, response.getNumChannels());
        const auto numSamples = response.getNumSamples();
        const auto threshold = juce::Decibels::decibelsToGain (-80.0f);
        auto begin = numSamples, endGap = numSamples;

        for (int c = 0; c < numChannels; ++c)
        {
            const auto* x = response.getReadPointer (c);
            int first = 0, last = 0;

            while (first < numSamples && std::abs (x[first]) < threshold)
                ++first;

            while (last < numSamples && std::abs (x[numSamples - 1 - last]) < threshold)
                ++last;

            begin = juce::jmin (begin, first);
            endGap = juce::jmin (endGap, last);
        }

        // Every channel stays below −80 dB throughout, so the response adds nothing.
        if (begin == numSamples)
            return 0.0;

        const auto end = numSamples - endGap;
        double largestEnergy = 0.0, largestSum = 0.0;

        for (int c = 0; c < numChannels; ++c)
        {
            double energy = 0.0, sum = 0.0;

            for (int n = begin; n < end; ++n)
            {
                const auto x = (double) response.getSample (c, n);
                energy += x * x;
                sum += std::abs (x);
            }

            largestEnergy = juce::jmax (largestEnergy, energy);
            // One gain, taken from the loudest channel's energy, applies to all channels, so the
            // largest sum times that gain bounds each channel.
            largestSum = juce::jmax (largestSum, sum);
        }

        // Scaling energy to 1/64 is a gain of 0.125/√E. A single 0.5 impulse has E = 0.25 and sum
        // 0.5, which gives 0.125. Energy below 1e-8 is left unscaled.
        return largestEnergy < 1.0e-8 ? largestSum : largestSum * 0.125 / std::sqrt (largestEnergy);
    }
}

OutputBound::OutputBound (double sampleRate)
{
    const auto responses = juce::File (CORVANE_RESPONSES_DIR).findChildFiles (juce::File::findFiles, false, "*.wav");
    // Sixteen responses are expected; a different count fails the test, but the bound still uses
    // the files found.
    EXPECT_EQ (responses.size(), 16) << CORVANE_RESPONSES_DIR;

    juce::WavAudioFormat wav;

    for (const auto& file : responses)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

        if (reader == nullptr)
        {
            ADD_FAILURE() << "unreadable " << file.getFullPathName();
            continue;
        }

        juce::AudioBuffer<float> decoded ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&decoded, 0, decoded.getNumSamples(), 0, true, true);
        largestResponseSum = juce::jmax (largestResponseSum, normalisedSum (resampled (decoded, reader->sampleRate, sampleRate)));
    }
}

double OutputBound::forInputPeak (double inputPeak) const noexcept
{
    const auto largestGain = std::pow (10.0, 24.0 / 20.0);
    const auto largestMakeup = std::pow (10.0, 34.71 / 20.0);
    // G ≈ 15.85 and M ≈ 54.4. With a response sum of 0.125 and a peak of 1, the bound is 15.85·(1
    // + 15.85·7.80 + 1.5) ≈ 2000. Silence still allows 15.85·1.5 ≈ 23.8.
    return largestGain * (inputPeak + inputPeak * largestGain * (1.0 + largestMakeup * largestResponseSum) + 1.5);
}
