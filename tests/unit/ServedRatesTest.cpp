#include "Parameters.h"
#include "ProcessorDriver.h"
#include "SampleRateRange.h"
#include "TestBuffers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    constexpr int blockSize = 512;

    // Classic 1 and Classic 5, the equaliser styles that blew up at a few
    // hertz, and iPhone 12, a response style.
    constexpr int responseStyle = 7;
    constexpr int styles[] { 0, 4, responseStyle };

    // Noise through the prepared processor in blocks; the result, and whether
    // every sample came back bit for bit as it went in.
    struct Run
    {
        juce::AudioBuffer<float> output;
        bool passedThrough = true;
    };

    Run processNoise (ProcessorDriver& driver, int numBlocks)
    {
        Run run;
        run.output.setSize (2, numBlocks * blockSize);

        for (int block = 0; block < numBlocks; ++block)
        {
            const auto input = makeNoise (2, blockSize, block);
            auto buffer = input;
            driver.process (buffer);
            run.passedThrough = run.passedThrough && isBitwiseEqual (buffer, input);

            for (int c = 0; c < 2; ++c)
                run.output.copyFrom (c, block * blockSize, buffer, c, 0, blockSize);
        }

        return run;
    }

    float peakOf (const juce::AudioBuffer<float>& buffer)
    {
        auto peak = 0.0f;

        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int n = 0; n < buffer.getNumSamples(); ++n)
                peak = juce::jmax (peak, std::abs (buffer.getSample (c, n)));

        return peak;
    }

    bool allFinite (const juce::AudioBuffer<float>& buffer)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int n = 0; n < buffer.getNumSamples(); ++n)
                if (! std::isfinite (buffer.getSample (c, n)))
                    return false;

        return true;
    }

    // Offline, so that the block taking a style request waits for its response.
    void startOffline (ProcessorDriver& driver, int style)
    {
        driver.processor.setNonRealtime (true);
        driver.setPlainValue (styleParamId, (float) style);
    }
}

// A rate no host should pass builds nothing, so neither hangs nor throws, and
// the audio passes as if bypassed; the next preparation at a served rate
// takes the style asked for meanwhile and processes again.
TEST (ServedRates, ARateOutsideTheRangePassesTheAudioThroughUntilAServedOne)
{
    constexpr auto infinity = std::numeric_limits<double>::infinity();

    // Those that ended in non-finite samples, a throw or a changed signal come
    // first; at the last ones the preparation never returned.
    const double rates[] { std::numeric_limits<double>::quiet_NaN(), infinity, -44100.0, 3.0,
                           std::nextafter (SampleRateRange::lowest, 0.0), std::nextafter (SampleRateRange::highest, infinity),
                           -infinity, 1.0e300, 0.0, 1.0e-300 };

    // Keeps the responses levelled for 48 kHz alive for every instance below.
    ProcessorDriver servedAlready;
    servedAlready.prepare (48000.0, blockSize);

    for (const auto rate : rates)
    {
        for (const auto style : styles)
        {
            SCOPED_TRACE ("rate " + juce::String (rate) + " Hz, style " + juce::String (style));
            ProcessorDriver driver;
            startOffline (driver, 0);
            driver.prepare (rate, blockSize);
            driver.setPlainValue (styleParamId, (float) style);

            EXPECT_TRUE (processNoise (driver, 8).passedThrough);

            driver.prepare (48000.0, blockSize);
            const auto served = processNoise (driver, 8);
            EXPECT_FALSE (served.passedThrough);
            EXPECT_TRUE (allFinite (served.output));
            // Only a response style has anything to load.
            EXPECT_EQ (driver.inspector.loadedStyleIndex(), style == responseStyle ? responseStyle : -1);
        }
    }
}

// Both ends are served: the styles run there, finite and no louder than at
// common rates (noise of peak 1 comes out below 4.3 at any rate measured).
TEST (ServedRates, BothEndsOfTheRangeAreServed)
{
    for (const auto rate : { SampleRateRange::lowest, SampleRateRange::highest })
    {
        ProcessorDriver driver;
        startOffline (driver, 0);
        driver.prepare (rate, blockSize);

        for (const auto style : styles)
        {
            SCOPED_TRACE ("rate " + juce::String (rate) + " Hz, style " + juce::String (style));
            driver.setPlainValue (styleParamId, (float) style);

            const auto run = processNoise (driver, 40);
            EXPECT_FALSE (run.passedThrough);
            EXPECT_TRUE (allFinite (run.output));
            EXPECT_LT (peakOf (run.output), 8.0f);
        }
    }
}
