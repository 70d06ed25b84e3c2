// Instances in one process that change styles at the same time stay out of
// each other's way: no audio thread waits for another inside processBlock, and
// an offline render is the same to the bit however busy the others are.

#include "BlockingCallCounter.h"
#include "Parameters.h"
#include "ProcessorDriver.h"
#include "TestBuffers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

namespace
{
    // Response and equaliser styles in turn, so that an instance moves from one
    // response to another, from a response to a chain and back.
    constexpr int styleCycle[] { 15, 1, 17, 10, 0, 14, 5, 3, 19, 2, 4, 13, 18, 7 };
    constexpr int styleCycleLength = (int) std::size (styleCycle);

    int styleAt (int step) { return styleCycle[step % styleCycleLength]; }

    std::vector<std::unique_ptr<ProcessorDriver>> makeDrivers (int count, double sampleRate, int blockSize)
    {
        std::vector<std::unique_ptr<ProcessorDriver>> drivers;

        for (int i = 0; i < count; ++i)
        {
            drivers.push_back (std::make_unique<ProcessorDriver>());
            drivers.back()->prepare (sampleRate, blockSize);
        }

        return drivers;
    }

    void copyInto (juce::AudioBuffer<float>& block, const juce::AudioBuffer<float>& source, int start)
    {
        for (int c = 0; c < block.getNumChannels(); ++c)
            block.copyFrom (c, 0, source, c, start, block.getNumSamples());
    }
}

//==============================================================================
// Hosts run instances on several audio threads; each thread has its own
// deadline. A style change on one instance must not make any audio thread wait
// for a lock another thread holds, sleep or yield, whatever the other
// instances do at the same moment. The threads keep to real time, as a host's
// do, so that responses get built and taken up while the blocks run.
TEST (StyleChangeThreaded, NoAudioThreadWaitsInsideProcessBlockWhileInstancesChangeStylesTogether)
{
    constexpr int numThreads = 4;
    constexpr int instancesPerThread = 8;
    constexpr int numRounds = 8;
    constexpr int blocksPerRound = 160;   // 0.21 s
    constexpr int blockSize = 128;
    constexpr double sampleRate = 96000.0;
    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration> (
        std::chrono::duration<double> (blockSize / sampleRate));

    auto drivers = makeDrivers (numThreads * instancesPerThread, sampleRate, blockSize);
    const auto noise = makeNoise (2, blockSize * blocksPerRound, 17, 0.5f);

    std::atomic<int> round { -1 };
    std::atomic<int> roundsDone { 0 };
    std::vector<BlockingCallCounter::Counts> waits ((size_t) numThreads);
    std::vector<std::thread> audioThreads;

    for (int t = 0; t < numThreads; ++t)
    {
        audioThreads.emplace_back ([&, t]
        {
            juce::AudioBuffer<float> block (2, blockSize);
            auto& counts = waits[(size_t) t];

            for (int r = 0; r < numRounds; ++r)
            {
                while (round.load() < r)
                    std::this_thread::yield();

                auto nextPeriod = std::chrono::steady_clock::now();

                for (int b = 0; b < blocksPerRound; ++b)
                {
                    for (int i = 0; i < instancesPerThread; ++i)
                    {
                        copyInto (block, noise, b * blockSize);
                        const BlockingCallCounter counter;
                        drivers[(size_t) (t * instancesPerThread + i)]->process (block);

                        const auto blockCounts = counter.getCounts();

                        for (size_t k = 0; k < counts.size(); ++k)
                            counts[k] += blockCounts[k];
                    }

                    nextPeriod += period;
                    std::this_thread::sleep_until (nextPeriod);
                }

                roundsDone.fetch_add (1);
            }
        });
    }

    // Every instance gets its new style before any thread goes on, so that
    // all of them take their requests in the same round's first blocks.
    for (int r = 0; r < numRounds; ++r)
    {
        for (size_t i = 0; i < drivers.size(); ++i)
            drivers[i]->setPlainValue (styleParamId, (float) styleAt ((int) i + r));

        round.store (r);

        while (roundsDone.load() < (r + 1) * numThreads)
            std::this_thread::yield();
    }

    for (auto& thread : audioThreads)
        thread.join();

    std::ostringstream perThread;
    std::int64_t total = 0;

    for (int t = 0; t < numThreads; ++t)
    {
        perThread << "\n  audio thread " << t << ": " << BlockingCallCounter::describe (waits[(size_t) t]);

        for (auto n : waits[(size_t) t])
            total += n;
    }

    EXPECT_EQ (total, 0) << "waiting calls inside processBlock:" << perThread.str();
}

//==============================================================================
namespace
{
    // Real-time instances on threads of their own, each changing its style
    // before every block of 64 for as long as this lives.
    class StyleChangeFlood
    {
    public:
        explicit StyleChangeFlood (int numThreads)
        {
            for (int t = 0; t < numThreads; ++t)
            {
                threads.emplace_back ([this, t]
                {
                    ProcessorDriver driver;
                    driver.prepare (t % 2 == 0 ? 48000.0 : 44100.0, 64);
                    juce::AudioBuffer<float> block (2, 64);
                    juce::Random random (t + 100);

                    for (int step = t; running.load(); ++step)
                    {
                        driver.setPlainValue (styleParamId, (float) styleAt (step));
                        fillWithNoise (block, random, 0.5f);
                        driver.process (block);
                    }
                });
            }
        }

        ~StyleChangeFlood()
        {
            running = false;

            for (auto& thread : threads)
                thread.join();
        }

    private:
        std::atomic<bool> running { true };
        std::vector<std::thread> threads;
    };

    constexpr double offlineRate = 48000.0;
    constexpr int offlineBlockSize = 512;
    constexpr int blocksPerStyle = 3;

    // Fixed noise through a fresh offline instance at lo-fi 0 (its noise is
    // seeded per instance), the style moving on every few blocks.
    juce::AudioBuffer<float> renderOffline (const juce::AudioBuffer<float>& input)
    {
        ProcessorDriver driver;
        driver.processor.setNonRealtime (true);
        driver.setPlainValue (lofiParamId, 0.0f);
        driver.setPlainValue (styleParamId, (float) styleAt (0));
        driver.prepare (offlineRate, offlineBlockSize);

        auto output = input;
        juce::AudioBuffer<float> block (2, offlineBlockSize);

        for (int b = 0; b * offlineBlockSize < input.getNumSamples(); ++b)
        {
            if (b % blocksPerStyle == 0)
                driver.setPlainValue (styleParamId, (float) styleAt (b / blocksPerStyle));

            juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), 2, b * offlineBlockSize, offlineBlockSize);
            driver.process (view);
        }

        return output;
    }

    struct Difference
    {
        float largest = 0.0f;
        int firstFrame = -1;
    };

    Difference compare (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        Difference difference;

        for (int n = 0; n < a.getNumSamples(); ++n)
        {
            for (int c = 0; c < a.getNumChannels(); ++c)
            {
                const auto x = a.getSample (c, n), y = b.getSample (c, n);

                if (std::memcmp (&x, &y, sizeof (float)) != 0 && difference.firstFrame < 0)
                    difference.firstFrame = n;

                difference.largest = juce::jmax (difference.largest, std::abs (x - y));
            }
        }

        return difference;
    }
}

// An offline render waits for each style's response however long the other
// instances keep the background work busy, so that rendering the same
// automation again gives the same file.
TEST (StyleChangeThreaded, OfflineRendersRepeatToTheBitWhileRealTimeInstancesChangeStylesAsFastAsTheyCan)
{
    constexpr int numRenders = 3;
    constexpr int numFloodThreads = 4;

    const auto input = makeNoise (2, offlineBlockSize * blocksPerStyle * 16, 23, 0.5f);
    const auto reference = renderOffline (input);

    for (int render = 0; render < numRenders; ++render)
    {
        juce::AudioBuffer<float> again;

        {
            const StyleChangeFlood flood (numFloodThreads);
            again = renderOffline (input);
        }

        const auto difference = compare (reference, again);

        if (difference.firstFrame >= 0)
        {
            ADD_FAILURE() << "render " << render << " differs from the one made alone from frame " << difference.firstFrame
                          << " (block " << difference.firstFrame / offlineBlockSize << "), by up to "
                          << juce::Decibels::gainToDecibels (difference.largest, -200.0f) << " dBFS";
            break;
        }
    }
}

//==============================================================================
// A host prepares an instance again on its audio thread when a block is longer
// than any before, at the rate and channel count it already runs at. That
// preparation must not wait for the background work of other instances, nor
// do it: here others have just asked for new responses, and the preparation
// may not take a lock, wait or yield.
TEST (StyleChangeThreaded, APreparationAtAnUnchangedRateWaitsForNoOtherInstance)
{
    constexpr double sampleRate = 96000.0;
    constexpr int numOthers = 8;
    constexpr int numPreparations = 20;

    ProcessorDriver instance;
    instance.processor.setNonRealtime (true);
    instance.setPlainValue (styleParamId, 15.0f);
    instance.prepare (sampleRate, 128);
    instance.processConstant (0.1f, 128);
    instance.processor.setNonRealtime (false);

    auto others = makeDrivers (numOthers, sampleRate, 128);
    std::int64_t waits = 0;
    std::string described;

    for (int p = 0; p < numPreparations; ++p)
    {
        // Each other instance takes a request for another response.
        for (size_t i = 0; i < others.size(); ++i)
        {
            others[i]->setPlainValue (styleParamId, (float) styleAt ((int) i + 3 * p));
            others[i]->processConstant (0.1f, 128);
        }

        const BlockingCallCounter counter;
        instance.processor.prepareToPlay (sampleRate, 128 + 64 * (p + 1));
        waits += counter.getCount();

        if (counter.getCount() > 0)
            described = BlockingCallCounter::describe (counter.getCounts());

        instance.processConstant (0.1f, 128 + 64 * (p + 1));
    }

    EXPECT_EQ (waits, 0) << "waiting calls in preparations at an unchanged rate, the last: " << described;
}
