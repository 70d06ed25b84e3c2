#include "LevelMatching.h"
#include "StyleRendering.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

// What each style does to the spectrum, as a user measures it: white noise
// through the processor at default settings, 48 kHz, read in third-octave
// bands.
namespace
{
    constexpr double rate = 48000.0;
    constexpr int fftOrder = 18;
    constexpr int fftSize = 1 << fftOrder;

    // Third-octave bands from 25 Hz to 20 kHz: exact centres 1000 * 2^(n/3),
    // named by their nominal (ISO) centre frequencies.
    constexpr int firstBand = -16;
    constexpr int numBands = 30;
    constexpr double nominalCentres[numBands] { 25, 31.5, 40, 50, 63, 80, 100, 125, 160, 200, 250, 315, 400, 500, 630,
                                                800, 1000, 1250, 1600, 2000, 2500, 3150, 4000, 5000, 6300, 8000,
                                                10000, 12500, 16000, 20000 };
    constexpr int band200Hz = 9;
    constexpr int band8kHz = 25;

    double exactCentre (int band) { return 1000.0 * std::pow (2.0, (band + firstBand) / 3.0); }

    struct Measured
    {
        StyleRendering::Style style;
        std::vector<double> levels;   // dB per band, the style's gain in that band
    };

    // Power spectrum (per bin, up to Nyquist) of the channels together.
    std::vector<double> powerSpectrum (const juce::AudioBuffer<float>& signal)
    {
        juce::dsp::FFT fft (fftOrder);
        std::vector<double> power (fftSize / 2 + 1, 0.0);
        std::vector<float> data (2 * fftSize);

        for (int c = 0; c < signal.getNumChannels(); ++c)
        {
            std::fill (data.begin(), data.end(), 0.0f);
            std::copy (signal.getReadPointer (c), signal.getReadPointer (c) + juce::jmin (fftSize, signal.getNumSamples()), data.begin());
            fft.performRealOnlyForwardTransform (data.data(), true);

            for (size_t k = 0; k < power.size(); ++k)
                power[k] += (double) data[2 * k] * data[2 * k] + (double) data[2 * k + 1] * data[2 * k + 1];
        }

        return power;
    }

    // Output power over input power in each band. The noise is followed by
    // silence long enough for every response to ring out, so the whole output
    // is the input convolved with the style: the ratio is the style's power
    // gain averaged over the band, as the noise weights it.
    std::vector<double> bandLevels (const std::vector<double>& input, const std::vector<double>& output, int numChannels)
    {
        std::vector<double> levels;

        for (int band = 0; band < numBands; ++band)
        {
            const auto lo = exactCentre (band) * std::pow (2.0, -1.0 / 6.0);
            const auto hi = exactCentre (band) * std::pow (2.0, 1.0 / 6.0);
            double in = 0.0, out = 0.0;

            for (size_t k = 0; k < input.size(); ++k)
            {
                const auto f = (double) k * rate / fftSize;

                if (f >= lo && f < hi)
                {
                    in += input[k];
                    out += output[k];
                }
            }

            levels.push_back (10.0 * std::log10 (out / (in * numChannels)));
        }

        return levels;
    }

    class StyleVoicing : public ::testing::Test
    {
    protected:
        static void SetUpTestSuite()
        {
            // 2^17 samples (2.7 s) of noise, then as much silence.
            juce::AudioBuffer<float> noise (1, fftSize);
            noise.clear();
            juce::Random random (15);

            for (int n = 0; n < fftSize / 2; ++n)
                noise.setSample (0, n, random.nextFloat() - 0.5f);

            const auto input = powerSpectrum (noise);
            measured = new std::vector<Measured>();

            for (const auto& style : StyleRendering::allStyles())
            {
                const auto output = StyleRendering::render (style, noise, rate);
                measured->push_back ({ style, bandLevels (input, powerSpectrum (output), output.getNumChannels()) });
            }
        }

        static void TearDownTestSuite() { delete measured; }

        static std::vector<Measured>* measured;
    };

    std::vector<Measured>* StyleVoicing::measured = nullptr;

    // Level-matched: each style's levels from 200 Hz to 8 kHz less their mean.
    std::vector<double> levelMatched (const std::vector<double>& levels)
    {
        return withoutMean ({ levels.begin() + band200Hz, levels.begin() + band8kHz + 1 });
    }

    double rmsDifference (const std::vector<double>& a, const std::vector<double>& b)
    {
        double sum = 0.0;

        for (size_t i = 0; i < a.size(); ++i)
            sum += (a[i] - b[i]) * (a[i] - b[i]);

        return std::sqrt (sum / (double) a.size());
    }
}

// The band a user hears: the contiguous run of third-octave bands around the
// loudest band between 200 Hz and 8 kHz that stay within 10 dB of it. Its ends
// are read as the nominal centres of its outermost bands, as an analyser
// labels them (a band counts only as far as its centre: a run ending at the
// 2500 Hz band does not reach 2800 Hz). Every response style carries speech:
// from 700 Hz or lower up to 2800 Hz or higher.
TEST_F (StyleVoicing, EveryResponseStyleSpansTheSpeechBandWithinTenDecibels)
{
    for (const auto& m : *measured)
    {
        if (! m.style.isResponse)
            continue;

        SCOPED_TRACE (m.style.name);
        auto peak = band200Hz;

        for (int band = band200Hz; band <= band8kHz; ++band)
            if (m.levels[(size_t) band] > m.levels[(size_t) peak])
                peak = band;

        const auto withinTen = [&] (int band) { return m.levels[(size_t) band] >= m.levels[(size_t) peak] - 10.0; };
        auto lowest = peak, highest = peak;

        while (lowest > 0 && withinTen (lowest - 1))
            --lowest;

        while (highest < numBands - 1 && withinTen (highest + 1))
            ++highest;

        std::printf ("%-20s -10 dB band %5g - %-5g Hz, peak %g Hz\n", m.style.name.toRawUTF8(),
                     nominalCentres[lowest], nominalCentres[highest], nominalCentres[peak]);
        EXPECT_LE (nominalCentres[lowest], 700.0);
        EXPECT_GE (nominalCentres[highest], 2800.0);
    }
}

// Switching between any two styles changes the tone audibly: level-matched
// third-octave levels from 200 Hz to 8 kHz at least 2 dB RMS apart, the
// equaliser styles included.
TEST_F (StyleVoicing, EveryPairOfStylesDiffersByTwoDecibelsLevelMatched)
{
    ASSERT_EQ (measured->size(), (size_t) CorvaneAudioProcessor::numStyles);
    double closest = 1.0e9;
    juce::String closestPair;

    for (size_t a = 0; a < measured->size(); ++a)
    {
        const auto& first = (*measured)[a];
        auto nearest = 1.0e9;
        juce::String nearestName;

        for (size_t b = 0; b < measured->size(); ++b)
        {
            if (a == b)
                continue;

            const auto& second = (*measured)[b];
            const auto distance = rmsDifference (levelMatched (first.levels), levelMatched (second.levels));

            if (distance < nearest)
            {
                nearest = distance;
                nearestName = second.style.name;
            }

            if (b > a)
            {
                EXPECT_GE (distance, 2.0) << first.style.name << " and " << second.style.name;

                if (distance < closest)
                {
                    closest = distance;
                    closestPair = first.style.name + " / " + second.style.name;
                }
            }
        }

        std::printf ("%-20s nearest %-20s %5.2f dB\n", first.style.name.toRawUTF8(), nearestName.toRawUTF8(), nearest);
    }

    std::printf ("closest pair: %s, %.2f dB\n", closestPair.toRawUTF8(), closest);
}
