#include "CorvaneAudioProcessor.h"
#include "CorvaneProcessorInspector.h"
#include "Parameters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <pthread.h>
#include <signal.h>

namespace
{
    float rawValue (CorvaneAudioProcessor& processor, const juce::String& id)
    {
        return processor.getValueTreeState().getRawParameterValue (id)->load();
    }

    // What the audio thread takes from the parameters: the targets an empty block sets.
    void expectTheBlockUsesTheParameterValues (CorvaneAudioProcessor& processor, CorvaneProcessorInspector& inspector)
    {
        juce::AudioBuffer<float> empty (2, 0);
        juce::MidiBuffer midi;
        processor.processBlock (empty, midi);

        EXPECT_EQ (inspector.inputGainSmoothed().getTargetValue(), juce::Decibels::decibelsToGain (rawValue (processor, inputParamId)));
        EXPECT_EQ (inspector.outputGainSmoothed().getTargetValue(), juce::Decibels::decibelsToGain (rawValue (processor, outputParamId)));
        EXPECT_EQ (inspector.strengthSmoothed().getTargetValue(), rawValue (processor, strengthParamId) * 0.01f);
        EXPECT_EQ (inspector.mixSmoothed().getTargetValue(), rawValue (processor, mixParamId) * 0.01f);
    }

    // A signal handler that stalls the thread it interrupts for some tens of
    // microseconds, as a preemption would, wherever the thread was: another
    // thread may overtake it there. Under ThreadSanitizer a signal is handled
    // right after the thread's next atomic operation, so stalls land between
    // reading a shared value and acting on it; in a plain build they land
    // anywhere, and seldom in so narrow a window.
    void stall (int)
    {
        for (volatile int i = 0; i < 20000; i = i + 1) {}
    }

    class StallOnSignal
    {
    public:
        StallOnSignal()
        {
            struct sigaction action {};
            action.sa_handler = stall;
            action.sa_flags = SA_RESTART;
            sigemptyset (&action.sa_mask);
            sigaction (SIGUSR1, &action, &previous);
        }

        ~StallOnSignal() { sigaction (SIGUSR1, &previous, nullptr); }

        static void interrupt (std::thread& thread) { pthread_kill (thread.native_handle(), SIGUSR1); }

    private:
        struct sigaction previous {};
    };

    // Holds threads at the start of each round until all are released together.
    class RoundStarter
    {
    public:
        void release (int round) { current.store (round); }

        void waitFor (int round) const
        {
            while (current.load() < round)
                std::this_thread::yield();
        }

    private:
        std::atomic<int> current { -1 };
    };
}

// Parameters change on several threads at once while another prepares; the
// cached values and what the next block uses end on the parameters' last
// values, and the style request only ever holds an index some thread set.
TEST (ParameterListenerThreaded, ConcurrentChangesLeaveConsistentCachedValues)
{
    CorvaneAudioProcessor processor;
    CorvaneProcessorInspector inspector (processor);
    auto& state = processor.getValueTreeState();

    const juce::String* ids[] { &styleParamId, &strengthParamId, &lofiParamId, &inputParamId, &mixParamId, &outputParamId };
    std::vector<std::thread> threads;

    for (int t = 0; t < 3; ++t)
    {
        threads.emplace_back ([&, t]
        {
            juce::Random random (t + 1);

            for (int i = 0; i < 2000; ++i)
            {
                auto* parameter = state.getParameter (*ids[random.nextInt (6)]);
                parameter->setValueNotifyingHost (random.nextFloat());
            }
        });
    }

    threads.emplace_back ([&]
    {
        for (int i = 0; i < 50; ++i)
            processor.prepareToPlay (48000.0, 256);
    });

    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (inspector.cachedStyle(), rawValue (processor, styleParamId));
    EXPECT_EQ (inspector.cachedStrength(), rawValue (processor, strengthParamId));
    EXPECT_EQ (inspector.cachedLofi(), rawValue (processor, lofiParamId));
    EXPECT_EQ (inspector.cachedInputDb(), rawValue (processor, inputParamId));
    EXPECT_EQ (inspector.cachedMix(), rawValue (processor, mixParamId));
    EXPECT_EQ (inspector.cachedOutputDb(), rawValue (processor, outputParamId));

    const auto pending = inspector.pendingStyle();
    EXPECT_GE (pending, 0);
    EXPECT_LE (pending, 19);

    expectTheBlockUsesTheParameterValues (processor, inspector);
}

// Two threads change two different parameters at about the same moment, round
// after round, one of them stalled again and again while the other starts at
// a random point of its change. Once both changes have returned, the next
// block must use both new values, not one thread's older view of the other's
// parameter.
TEST (ParameterListenerThreaded, TwoParametersChangedAtOnceBothReachTheNextBlock)
{
    CorvaneAudioProcessor processor;
    CorvaneProcessorInspector inspector (processor);
    processor.prepareToPlay (48000.0, 256);

    constexpr int rounds = 2000;
    const juce::String* owned[] { &outputParamId, &mixParamId };

    RoundStarter starters[2];
    std::atomic<int> finished { 0 };
    std::vector<std::thread> writers;

    for (int t = 0; t < 2; ++t)
    {
        writers.emplace_back ([&, t]
        {
            auto* parameter = processor.getValueTreeState().getParameter (*owned[t]);

            for (int round = 0; round < rounds; ++round)
            {
                starters[t].waitFor (round);
                // A different value every round, so that every round notifies.
                parameter->setValueNotifyingHost ((float) ((round * 7 + t * 3) % 2048 + 1) / 2049.0f);
                finished.fetch_add (1);
            }
        });
    }

    StallOnSignal stalls;
    juce::Random random (3);
    int staleRounds = 0;

    for (int round = 0; round < rounds; ++round)
    {
        // Each writer takes its turn at being stalled.
        const auto stalled = round & 1;
        const auto otherStartsAt = random.nextInt (100);
        constexpr int maximumStalls = 120;

        finished.store (0);
        starters[stalled].release (round);

        for (int step = 0; finished.load() < 2; ++step)
        {
            if (step == otherStartsAt)
                starters[1 - stalled].release (round);

            // Enough stalls to span the other writer's start, few enough that
            // the round ends soon after in a slow (sanitizer) build too.
            if (step < maximumStalls)
                StallOnSignal::interrupt (writers[(size_t) stalled]);

            for (volatile int i = 0; i < 1000; i = i + 1) {}
        }

        const auto output = rawValue (processor, outputParamId);
        const auto mix = rawValue (processor, mixParamId);

        juce::AudioBuffer<float> empty (2, 0);
        juce::MidiBuffer midi;
        processor.processBlock (empty, midi);

        const auto blockIsCurrent = inspector.outputGainSmoothed().getTargetValue() == juce::Decibels::decibelsToGain (output)
                                    && inspector.mixSmoothed().getTargetValue() == mix * 0.01f;
        const auto cacheIsCurrent = inspector.cachedOutputDb() == output && inspector.cachedMix() == mix;

        if (! (blockIsCurrent && cacheIsCurrent) && ++staleRounds <= 3)
        {
            ADD_FAILURE() << "round " << round << ": output " << output << " dB and mix " << mix
                          << " %, the block uses " << juce::Decibels::gainToDecibels (inspector.outputGainSmoothed().getTargetValue())
                          << " dB and " << inspector.mixSmoothed().getTargetValue() * 100.0f << " %, the cache holds "
                          << inspector.cachedOutputDb() << " dB and " << inspector.cachedMix() << " %";
        }
    }

    for (auto& writer : writers)
        writer.join();

    EXPECT_EQ (staleRounds, 0) << "of " << rounds << " rounds";
}
