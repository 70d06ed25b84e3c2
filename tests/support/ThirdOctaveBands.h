#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

// Third-octave bands as an analyser reads them: exact centres 1000 * 2^(n/3)
// from 25 Hz to 40 kHz, each spanning a sixth of an octave either side.
namespace ThirdOctaveBands
{
    inline std::vector<double> centres()
    {
        std::vector<double> result;

        for (int n = -16; n <= 16; ++n)
            result.push_back (1000.0 * std::pow (2.0, n / 3.0));

        return result;
    }

    inline double low (double centre) { return centre * std::pow (2.0, -1.0 / 6.0); }
    inline double high (double centre) { return centre * std::pow (2.0, 1.0 / 6.0); }

    // The signal's mean power per transform bin in each band, dB (the whole
    // signal in one transform, zero-padded to a power of two). A band above
    // the Nyquist frequency reads about -300 dB.
    inline std::vector<double> levels (const float* samples, int numSamples, double sampleRate)
    {
        int order = 1;

        while ((1 << order) < numSamples)
            ++order;

        const auto size = 1 << order;
        std::vector<float> data ((size_t) (2 * size), 0.0f);
        std::copy (samples, samples + numSamples, data.begin());
        juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (data.data());

        std::vector<double> result;

        for (auto centre : centres())
        {
            const auto first = (int) std::ceil (low (centre) * size / sampleRate);
            const auto last = juce::jmin (size / 2, (int) std::floor (high (centre) * size / sampleRate));
            double power = 0.0;

            for (int k = first; k <= last; ++k)
                power += (double) data[(size_t) k] * data[(size_t) k];

            result.push_back (10.0 * std::log10 (power / juce::jmax (1, last - first + 1) + 1.0e-30));
        }

        return result;
    }
}
