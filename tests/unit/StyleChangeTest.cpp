// What a user hears when the style changes: no burst while the convolver moves
// from one response to the next, offline renders that repeat exactly and reach
// the new style at once, and a stage that comes back plays nothing of what it
// heard before it was left.

#include "Parameters.h"
#include "ProcessorDriver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    enum Style
    {
        classic1 = 0, classic2 = 1, classic3 = 2, iPadPro = 5, iPhone13 = 10, oneplus6 = 13,
        boothA = 14, boothB = 15, galaxyS9 = 17, galaxyS10 = 18, galaxyS10Plus = 19
    };

    // Pink noise (Kellet's filter on seeded white noise) at about -17 dBFS,
    // different in each channel.
    juce::AudioBuffer<float> pinkNoise (int numSamples, int seed)
    {
        juce::AudioBuffer<float> noise (2, numSamples);
        juce::Random random (seed);

        for (int c = 0; c < 2; ++c)
        {
            float b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;

            for (int i = 0; i < numSamples; ++i)
            {
                const auto white = random.nextFloat() * 2.0f - 1.0f;
                b0 = 0.99886f * b0 + white * 0.0555179f;
                b1 = 0.99332f * b1 + white * 0.0750759f;
                b2 = 0.96900f * b2 + white * 0.1538520f;
                b3 = 0.86650f * b3 + white * 0.3104856f;
                b4 = 0.55000f * b4 - white * 0.5329522f;
                b5 = -0.7616f * b5 - white * 0.0168980f;
                noise.setSample (c, i, (b0 + b1 + b2 + b3 + b4 + b5 + b6 + white * 0.5362f) * 0.035f);
                b6 = white * 0.115926f;
            }
        }

        return noise;
    }

    double levelDb (const juce::AudioBuffer<float>& signal, int start, int length)
    {
        double sum = 0.0;

        for (int c = 0; c < signal.getNumChannels(); ++c)
            for (int i = start; i < start + length; ++i)
                sum += (double) signal.getSample (c, i) * signal.getSample (c, i);

        return 10.0 * std::log10 (sum / (length * signal.getNumChannels()) + 1.0e-30);
    }

    // The loudest 50 ms window, stepped by 10 ms, between two frames.
    double loudestWindowDb (const juce::AudioBuffer<float>& signal, int start, int end)
    {
        const auto window = (int) (0.05 * sampleRate);
        const auto hop = (int) (0.01 * sampleRate);
        auto loudest = -1000.0;

        for (int i = start; i + window <= end; i += hop)
            loudest = juce::jmax (loudest, levelDb (signal, i, window));

        return loudest;
    }

    double peakDb (const juce::AudioBuffer<float>& signal, int start, int end)
    {
        float peak = 0.0f;

        for (int c = 0; c < signal.getNumChannels(); ++c)
            peak = juce::jmax (peak, signal.getMagnitude (c, start, end - start));

        return juce::Decibels::gainToDecibels (peak, -1000.0f);
    }

    // Runs the signal through in blocks, calling the hook before each block
    // with the block's first frame; returns the output.
    template <typename Hook>
    juce::AudioBuffer<float> run (ProcessorDriver& driver, const juce::AudioBuffer<float>& input, Hook&& beforeBlock)
    {
        juce::AudioBuffer<float> output (input.getNumChannels(), input.getNumSamples());

        for (int start = 0; start < input.getNumSamples(); start += blockSize)
        {
            const auto numSamples = juce::jmin (blockSize, input.getNumSamples() - start);
            beforeBlock (start);

            juce::AudioBuffer<float> block (input.getNumChannels(), numSamples);

            for (int c = 0; c < input.getNumChannels(); ++c)
                block.copyFrom (c, 0, input, c, start, numSamples);

            driver.process (block);

            for (int c = 0; c < input.getNumChannels(); ++c)
                output.copyFrom (c, start, block, c, 0, numSamples);
        }

        return output;
    }

    // Whole blocks, so that every change falls on a block's first frame.
    int frames (double seconds) { return (int) (seconds * sampleRate) / blockSize * blockSize; }

    // The block that starts at the first frame holds the frame.
    bool blockHolds (int blockStart, int frame) { return frame >= blockStart && frame < blockStart + blockSize; }
}

//==============================================================================
namespace
{
    struct ResponseChange
    {
        int before;  // played first, so that the convolver holds its response
        int from;
        int to;
    };

    class StyleChangeInRealTime : public testing::TestWithParam<ResponseChange> {};
}

// In real time the convolver keeps the old response until the worker has built
// the new one, then cross-fades. Both play at their own style's level all the
// while: no moment is louder than the louder of the two styles on their own.
TEST_P (StyleChangeInRealTime, NeverRisesAboveTheLouderOfTheTwoStyles)
{
    const auto change = GetParam();

    ProcessorDriver driver;
    driver.setPlainValue (styleParamId, (float) change.before);
    driver.prepare (sampleRate, blockSize);

    const auto settleAt = frames (0.5), fromAt = frames (1.0), toAt = frames (2.5), end = frames (4.0);
    const auto input = pinkNoise (end, 3);

    // The worker is given time to build a response between blocks, as
    // it has while a host's audio thread waits for its next block.
    const auto output = run (driver, input, [&] (int start)
    {
        if (blockHolds (start, settleAt))
            driver.setPlainValue (styleParamId, (float) change.from);

        if (blockHolds (start, fromAt))
            driver.setPlainValue (styleParamId, (float) change.to);

        if (driver.inspector.responseHandOverInFlight())
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
    });

    const auto fromLevel = loudestWindowDb (output, fromAt - frames (0.4), fromAt);
    const auto toLevel = loudestWindowDb (output, toAt - frames (0.4), toAt + frames (1.0));
    const auto changeLevel = loudestWindowDb (output, fromAt - frames (0.04), toAt);

    EXPECT_LE (changeLevel, juce::jmax (fromLevel, toLevel) + 1.0)
        << "from " << fromLevel << " dB to " << toLevel << " dB";
}

INSTANTIATE_TEST_SUITE_P (WidestMakeupSteps, StyleChangeInRealTime,
                          testing::Values (ResponseChange { iPhone13, iPhone13, galaxyS9 },
                                           ResponseChange { boothB, boothB, galaxyS9 },
                                           ResponseChange { iPhone13, classic2, galaxyS10 },
                                           ResponseChange { galaxyS9, galaxyS9, boothB },
                                           ResponseChange { boothA, boothA, galaxyS10Plus },
                                           ResponseChange { galaxyS10, galaxyS10, iPadPro },
                                           ResponseChange { boothB, classic1, galaxyS9 }),
                          [] (const testing::TestParamInfo<ResponseChange>& paramInfo)
                          {
                              return "From" + std::to_string (paramInfo.param.from) + "To" + std::to_string (paramInfo.param.to);
                          });

//==============================================================================
namespace
{
    struct Change
    {
        double seconds;
        int style;
    };

    // Response, response, equaliser, response.
    const Change offlineSequence[] { { 0.0, iPhone13 }, { 0.6, galaxyS9 }, { 1.2, classic2 }, { 1.8, boothB } };

    juce::AudioBuffer<float> renderOffline (const juce::AudioBuffer<float>& input, const std::vector<Change>& changes)
    {
        ProcessorDriver driver;
        driver.processor.setNonRealtime (true);
        driver.setPlainValue (styleParamId, (float) changes.front().style);
        driver.prepare (sampleRate, blockSize);

        return run (driver, input, [&] (int start)
        {
            for (const auto& change : changes)
                if (change.seconds > 0.0 && blockHolds (start, frames (change.seconds)))
                    driver.setPlainValue (styleParamId, (float) change.style);
        });
    }
}

// Offline, the block that takes a request waits for the new response, so every
// render of the same automation is the same to the bit and is at the new
// style's level 50 ms after the change.
TEST (StyleChangeOffline, RendersRepeatExactlyAndReachTheNewStyleWithinFiftyMilliseconds)
{
    const auto input = pinkNoise (frames (2.6), 7);
    const std::vector<Change> sequence (std::begin (offlineSequence), std::end (offlineSequence));
    const auto first = renderOffline (input, sequence);

    for (int run = 1; run < 5; ++run)
    {
        const auto again = renderOffline (input, sequence);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ (again.getSample (c, i), first.getSample (c, i)) << "run " << run << ", channel " << c << ", frame " << i;
    }

    for (const auto& change : sequence)
    {
        if (change.seconds == 0.0)
            continue;

        // The same input with the style in place all along.
        const auto steady = renderOffline (input, { { 0.0, change.style } });
        const auto from = frames (change.seconds + 0.05), length = frames (0.2);

        EXPECT_NEAR (levelDb (first, from, length), levelDb (steady, from, length), 1.0)
            << "style " << change.style << " at " << change.seconds << " s";
    }
}

//==============================================================================
namespace
{
    struct Return
    {
        int left;     // heard with noise
        int between;  // then silence
    };

    class StyleReturn : public testing::TestWithParam<Return> {};
}

// A stage that was left keeps nothing of what it heard: after noise in one
// style, a stretch of another and a return in silence, the output is silent.
TEST_P (StyleReturn, PlaysNothingOfWhatItHeardBeforeItWasLeft)
{
    const auto param = GetParam();

    ProcessorDriver driver;
    driver.setPlainValue (styleParamId, (float) param.left);
    driver.prepare (sampleRate, blockSize);

    // The left style's response, if it has one, is in use before the noise.
    const auto silentSize = driver.inspector.responseSize();
    driver.processConstant (0.0f, blockSize);

    if (param.left != classic1 && param.left != classic2)
    {
        ASSERT_TRUE (driver.waitForResponseChange (silentSize, blockSize));
    }

    const auto noiseEnd = frames (1.0), returnAt = frames (1.3), end = frames (1.6);
    auto input = pinkNoise (end, 11);
    input.clear (noiseEnd, end - noiseEnd);

    const auto output = run (driver, input, [&] (int start)
    {
        if (blockHolds (start, noiseEnd))
            driver.setPlainValue (styleParamId, (float) param.between);

        if (blockHolds (start, returnAt))
            driver.setPlainValue (styleParamId, (float) param.left);
    });

    ASSERT_GT (peakDb (output, 0, noiseEnd), -30.0);
    EXPECT_LT (peakDb (output, returnAt, end), -100.0);
}

INSTANTIATE_TEST_SUITE_P (ConvolverAndChain, StyleReturn,
                          testing::Values (Return { boothA, classic1 }, Return { classic1, boothA },
                                           Return { classic2, classic1 }),
                          [] (const testing::TestParamInfo<Return>& paramInfo)
                          {
                              return "Leave" + std::to_string (paramInfo.param.left) + "For" + std::to_string (paramInfo.param.between);
                          });

//==============================================================================
namespace
{
    class StyleQuickReturn : public testing::TestWithParam<int> {};
}

// In real time a stage left for a chain and taken back a block later comes
// back before its convolver is cleared: it plays nothing until the cleared one
// is back, then fades it in, and from then on plays the style at its level as
// before; it never stays silent.
TEST_P (StyleQuickReturn, ComesBackToTheStyleAtItsLevel)
{
    const auto style = GetParam();

    ProcessorDriver driver;
    driver.setPlainValue (styleParamId, (float) style);
    driver.prepare (sampleRate, blockSize);
    ASSERT_TRUE (driver.waitForResponseChange (0, blockSize));

    const auto leaveAt = frames (1.0), returnAt = leaveAt + blockSize, end = frames (1.6);
    const auto input = pinkNoise (end, 5);
    auto returned = false;

    const auto output = run (driver, input, [&] (int start)
    {
        if (blockHolds (start, leaveAt))
            driver.setPlainValue (styleParamId, (float) classic2);

        if (blockHolds (start, returnAt))
        {
            driver.setPlainValue (styleParamId, (float) style);
            returned = true;
        }

        // Time for the worker between blocks, as a host's audio thread leaves
        // it; once back, as long as the worker needs, however slow the build.
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

        for (int wait = 0; returned && start > returnAt && wait < 5000 && driver.inspector.responseHandOverInFlight(); ++wait)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    });

    const auto before = levelDb (output, leaveAt - frames (0.3), frames (0.3));
    const auto after = levelDb (output, end - frames (0.3), frames (0.3));

    EXPECT_NEAR (after, before, 0.5);
}

INSTANTIATE_TEST_SUITE_P (ResponseStyles, StyleQuickReturn, testing::Values (boothA, galaxyS9, classic3));
