// A host that moves to another sample rate prepares the instance it has again;
// the style it plays must then sound as in an instance prepared at that rate
// from the start.

#include "Parameters.h"
#include "ProcessorDriver.h"
#include "TestBuffers.h"
#include "ThirdOctaveBands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <tuple>

namespace
{
    struct RateChange
    {
        double from;
        double to;
    };

    void PrintTo (const RateChange& change, std::ostream* stream)
    {
        *stream << change.from << " Hz to " << change.to << " Hz";
    }

    constexpr RateChange rateChanges[] { { 48000.0, 96000.0 }, { 44100.0, 48000.0 } };
    constexpr int responseStyles[] { 2, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19 };
    constexpr int blockSize = 512;

    // The first block takes the style's request offline, so it waits for the
    // response; blocks of silence then run past the ramps and the cross-fade.
    // The instance plays in real time from then on.
    void startWithStyle (ProcessorDriver& driver, int style, double sampleRate)
    {
        driver.processor.setNonRealtime (true);
        driver.setPlainValue (styleParamId, (float) style);
        driver.prepare (sampleRate, blockSize);
        driver.settle (blockSize);
        driver.processor.setNonRealtime (false);
    }

    juce::AudioBuffer<float> play (ProcessorDriver& driver, const juce::AudioBuffer<float>& input)
    {
        auto output = input;

        for (int start = 0; start < output.getNumSamples(); start += blockSize)
        {
            const auto numSamples = juce::jmin (blockSize, output.getNumSamples() - start);
            juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), output.getNumChannels(), start, numSamples);
            driver.process (view);
        }

        return output;
    }

    class RateChangeKeepsTheTone : public testing::TestWithParam<std::tuple<RateChange, int>> {};
}

TEST_P (RateChangeKeepsTheTone, EveryBandWithinATenthOfADecibelOfAnInstancePreparedAtTheNewRate)
{
    const auto [change, style] = GetParam();

    ProcessorDriver changed;
    startWithStyle (changed, style, change.from);
    play (changed, makeNoise (2, (int) (0.2 * change.from), 5, 0.5f));

    changed.processor.releaseResources();
    changed.prepare (change.to, blockSize);
    changed.settle (blockSize);

    ProcessorDriver fresh;
    startWithStyle (fresh, style, change.to);

    // One second of white noise through both.
    const auto noise = makeNoise (2, (int) change.to, 29, 0.5f);
    const auto afterChange = play (changed, noise);
    const auto reference = play (fresh, noise);

    // Whole bands from the one at 50 Hz up to 0.8 of the new Nyquist frequency.
    const auto top = 0.8 * change.to / 2.0;
    const auto centres = ThirdOctaveBands::centres();
    auto worst = 0.0;
    std::string worstBand = "none";

    for (int c = 0; c < 2; ++c)
    {
        const auto here = ThirdOctaveBands::levels (afterChange.getReadPointer (c), afterChange.getNumSamples(), change.to);
        const auto there = ThirdOctaveBands::levels (reference.getReadPointer (c), reference.getNumSamples(), change.to);

        for (size_t band = 0; band < centres.size(); ++band)
        {
            if (centres[band] < 49.0 || ThirdOctaveBands::high (centres[band]) > top)
                continue;

            if (std::abs (here[band] - there[band]) > std::abs (worst))
            {
                worst = here[band] - there[band];
                worstBand = std::to_string (juce::roundToInt (centres[band])) + " Hz, channel " + std::to_string (c);
            }
        }
    }

    EXPECT_LE (std::abs (worst), 0.1) << changed.processor.getStyleName (style) << " from " << change.from << " to "
                                      << change.to << " Hz: worst band " << worstBand << ", " << worst << " dB";
}

INSTANTIATE_TEST_SUITE_P (RatesAndStyles, RateChangeKeepsTheTone,
                          testing::Combine (testing::ValuesIn (rateChanges), testing::ValuesIn (responseStyles)),
                          [] (const testing::TestParamInfo<std::tuple<RateChange, int>>& paramInfo)
                          {
                              const auto& change = std::get<0> (paramInfo.param);
                              return "From" + std::to_string ((int) change.from) + "To" + std::to_string ((int) change.to)
                                   + "Style" + std::to_string (std::get<1> (paramInfo.param));
                          });
