/*
 * Six processor instances, each on its own audio thread, request styles in rounds while a host
 * thread keeps creating, preparing, running and releasing one more instance. The main thread keeps
 * the audio threads at most one round apart. It publishes round r only once the arrival count
 * reaches r * 6, that is, after every thread has begun round r - 1. Afterwards each instance is
 * set to its last requested response style. It is processed until no hand-over is in flight and
 * must then report that style as loaded.
 */
#include "Parameters.h"
#include "ProcessorDriver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

// Instances on their own audio threads change styles at the same moments while
// other instances come and go on a host thread: every instance's convolvers are
// built on the one worker they share, and each instance gets its own.
TEST (SharedLoaderThreaded, InstancesOnManyThreadsChangeStylesTogetherAndEachEndsOnItsLastStyle)
{
    constexpr int numInstances = 6;
    constexpr int numRounds = 40;
    const int responseStyles[] { 2, 5, 10, 14, 15, 17, 19 };

    std::vector<std::unique_ptr<ProcessorDriver>> drivers;

    for (int i = 0; i < numInstances; ++i)
    {
        drivers.push_back (std::make_unique<ProcessorDriver>());
        drivers.back()->prepare (48000.0, 256);
    }

    std::atomic<int> round { 0 };
    std::atomic<int> arrived { 0 };
    std::atomic<bool> churning { true };
    std::vector<int> lastStyle (numInstances, 0);
    std::vector<std::thread> audioThreads;

    for (int i = 0; i < numInstances; ++i)
    {
        audioThreads.emplace_back ([&, i]
        {
            auto& driver = *drivers[(size_t) i];
            juce::AudioBuffer<float> block (2, 256);
            juce::Random random (i + 1);

            for (int r = 0; r < numRounds; ++r)
            {
                // Every instance takes its request in the same round.
                arrived.fetch_add (1);

                // Round 0 never waits. For later rounds this holds the thread until every instance
                // has begun the round before.
                while (round.load() < r)
                    std::this_thread::yield();

                // Every fifth round (r = 4, 9, …) asks for style 1; others pick one of the seven
                // response styles. Round 0 always picks a response style, so lastStyle never keeps
                // its initial 0.
                const auto style = (r % 5 == 4) ? 1 : responseStyles[(size_t) random.nextInt (7)];
                driver.setPlainValue (styleParamId, (float) style);

                if (style != 1)
                    lastStyle[(size_t) i] = style;

                for (int b = 0; b < 4; ++b)
                {
                    for (int c = 0; c < 2; ++c)
                        for (int n = 0; n < 256; ++n)
                            block.setSample (c, n, random.nextFloat() - 0.5f);

                    driver.process (block);
                    std::this_thread::yield();
                }
            }
        });
    }

    std::thread host ([&]
    {
        while (churning.load())
        {
            // A fresh instance each pass, its style set before prepare, so that instances come and
            // go while the six keep processing.
            ProcessorDriver passing;
            passing.setPlainValue (styleParamId, 14.0f);
            passing.prepare (44100.0, 128);
            passing.processConstant (0.1f, 128);
            passing.processor.releaseResources();
        }
    });

    for (int r = 1; r <= numRounds; ++r)
    {
        while (arrived.load() < r * numInstances)
            std::this_thread::yield();

        round.store (r);
    }

    for (auto& thread : audioThreads)
        thread.join();

    churning.store (false);
    host.join();

    // Each instance settles on the last response it asked for.
    for (int i = 0; i < numInstances; ++i)
    {
        auto& driver = *drivers[(size_t) i];
        driver.setPlainValue (styleParamId, (float) lastStyle[(size_t) i]);

        // At most 2000 blocks, each followed by a 1 ms sleep, giving the shared worker time to
        // finish. The loop stops as soon as no hand-over is in flight.
        for (int b = 0; b < 2000 && driver.inspector.responseHandOverInFlight(); ++b)
        {
            driver.processConstant (0.0f, 256);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        EXPECT_FALSE (driver.inspector.responseHandOverInFlight()) << i;
        EXPECT_EQ (driver.inspector.loadedStyleIndex(), lastStyle[(size_t) i]) << i;
    }
}
