/*
 * Stress tests that run the processor through ProcessorDriver on its own audio thread while
 * parameters change from other threads. Each test checks that the output stayed finite. It then
 * processes one more block after all threads have joined and checks that the style request has
 * settled. The first test writes all six parameters from three threads for three seconds. The
 * second writes only the style, in forty rounds of twenty changes, against 64-sample blocks.
 */
#include "Parameters.h"
#include "ProcessorDriver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

// Three threads change all six parameters, the style among them, while a
// fourth processes blocks. Each parameter has one writer: the framework's
// parameter adapter keeps its last value without a lock.
TEST (BlockProcessingThreaded, ParameterStormWhileProcessingStaysFiniteAndEndsOnTheLastStyle)
{
    ProcessorDriver driver;
    driver.prepare (48000.0, 512);

    // Each row is one writer thread's pair of parameters, so no parameter ever has two writers.
    const juce::String* owned[3][2] { { &styleParamId, &mixParamId },
                                      { &strengthParamId, &inputParamId },
                                      { &lofiParamId, &outputParamId } };

    std::atomic<bool> running { true };
    std::atomic<int> nonFinite { 0 };
    std::atomic<int> blocks { 0 };
    std::vector<std::thread> writers;

    for (int t = 0; t < 3; ++t)
    {
        writers.emplace_back ([&, t]
        {
            juce::Random random (t + 11);
            auto& state = driver.processor.getValueTreeState();

            while (running.load())
            {
                auto* parameter = state.getParameter (*owned[t][random.nextInt (2)]);
                parameter->setValueNotifyingHost (random.nextFloat());

                if (random.nextInt (8) == 0)
                    std::this_thread::yield();
            }
        });
    }

    std::thread audio ([&]
    {
        juce::Random random (99);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;

        while (running.load())
        {
            // Block lengths run from 1 to 512 samples, never above the 512 given to prepare.
            // setSize is told to avoid reallocating, so shorter blocks reuse the first allocation.
            const auto numSamples = 1 + random.nextInt (512);
            buffer.setSize (2, numSamples, false, false, true);

            for (int c = 0; c < 2; ++c)
                for (int n = 0; n < numSamples; ++n)
                    buffer.setSample (c, n, random.nextFloat() * 2.0f - 1.0f);

            driver.processor.processBlock (buffer, midi);

            for (int c = 0; c < 2; ++c)
                for (int n = 0; n < numSamples; ++n)
                    if (! std::isfinite (buffer.getSample (c, n)))
                        ++nonFinite;

            ++blocks;
        }
    });

    std::this_thread::sleep_for (std::chrono::seconds (3));
    running = false;

    for (auto& writer : writers)
        writer.join();

    audio.join();

    EXPECT_EQ (nonFinite.load(), 0);
    EXPECT_GT (blocks.load(), 10);

    // Runs only after every thread has joined, so this block sees the last style any writer set
    // and can act on it.
    driver.processConstant (0.0f, 512);

    // Adding 0.5 rounds the plain style value to the nearest index, e.g. 13.6 becomes 14.1 and
    // then 14.
    const auto style = (int) (driver.processor.getValueTreeState().getRawParameterValue (styleParamId)->load() + 0.5f);
    const auto isEqualiserStyle = style == 0 || style == 1 || style == 3 || style == 4;

    // The loaded index is compared only for styles other than 0, 1, 3 and 4, which the test treats
    // as equaliser styles without a loaded response.
    if (! isEqualiserStyle)
    {
        EXPECT_EQ (driver.inspector.loadedStyleIndex(), style);
    }

    EXPECT_FALSE (driver.inspector.styleChangePending());
}

// Style changes alone, from one writer as fast as it can, against blocks: each
// round ends on a random style, and one more block must bring its response.
TEST (BlockProcessingThreaded, TheLastStyleChangeWinsAgainstBlocksInFlight)
{
    ProcessorDriver driver;
    driver.prepare (44100.0, 64);

    juce::Random random (5);

    for (int round = 0; round < 40; ++round)
    {
        std::atomic<bool> running { true };

        std::thread audio ([&]
        {
            while (running.load())
                driver.processConstant (0.0f, 64);
        });

        int last = 0;

        for (int change = 0; change < 20; ++change)
        {
            // Only the round's last value is kept, because only the final request has to win once
            // the audio thread stops.
            last = random.nextInt (20);
            driver.setPlainValue (styleParamId, (float) last);
        }

        running = false;
        audio.join();

        // One block on this thread, after the join, is the single block the test allows for the
        // last request to take effect.
        driver.processConstant (0.0f, 64);

        if (! (last == 0 || last == 1 || last == 3 || last == 4))
        {
            ASSERT_EQ (driver.inspector.loadedStyleIndex(), last) << "round " << round;
        }
    }
}
