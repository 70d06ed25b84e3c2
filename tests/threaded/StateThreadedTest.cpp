#include "CorvaneProcessorInspector.h"
#include "HostInstance.h"
#include "StateTestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// The host saves the state while its audio thread processes blocks and
// another thread automates the parameters: every saved document reads back
// as six values within their ranges.
TEST (StateThreaded, SavingWhileProcessingAndAutomating)
{
    HostInstance host;
    ASSERT_TRUE (host.initialise (juce::AudioChannelSet::stereo(), 48000.0, 256));

    auto& parameters = host.getParameters();
    std::atomic<bool> running { true };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::Random random (1);

        while (running.load())
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);

            host.process (buffer);
        }
    });

    std::thread automation ([&]
    {
        juce::Random random (2);

        while (running.load())
            parameters.setValue (random.nextInt (6), random.nextFloat());
    });

    const std::pair<float, float> ranges[] { { 0.0f, 19.0f }, { 0.0f, 100.0f }, { 0.0f, 100.0f },
                                             { -24.0f, 24.0f }, { 0.0f, 100.0f }, { -24.0f, 24.0f } };
    const auto ids = StateTestHelpers::parameterIds();

    for (int save = 0; save < 300; ++save)
    {
        const auto chunk = host.getChunk (HostInstance::processorChunkId());
        const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), "PARAMETERS");
        EXPECT_EQ (xml->getNumChildElements(), 6);

        for (size_t i = 0; i < ids.size(); ++i)
        {
            const auto* child = xml->getChildByAttribute ("id", ids[i]);
            ASSERT_NE (child, nullptr) << ids[i];
            ASSERT_TRUE (child->hasAttribute ("value")) << ids[i];

            const auto value = child->getDoubleAttribute ("value");
            EXPECT_TRUE (std::isfinite (value));
            EXPECT_GE (value, ranges[i].first) << ids[i];
            EXPECT_LE (value, ranges[i].second) << ids[i];
        }
    }

    running.store (false);
    audio.join();
    automation.join();
}

// The host restores states while its audio thread processes blocks and another
// thread automates input and output. The documents name the other four
// parameters, and their styles change between equaliser and response styles.
// Every restore has set its four values, in the parameters and in what the
// processor caches, by the time it returns; the output stays finite; and once
// the threads stop, the next block uses the last document's values and the
// convolver has taken its style's response.
TEST (StateThreaded, RestoringWhileProcessingAndAutomating)
{
    using namespace StateTestHelpers;

    HostInstance host;
    ASSERT_TRUE (host.initialise (juce::AudioChannelSet::stereo(), 48000.0, 256));

    auto& processor = dynamic_cast<CorvaneAudioProcessor&> (host.getProcessor());
    CorvaneProcessorInspector inspector (processor);
    auto& parameters = host.getParameters();

    struct Document { float style, strength, lofi, mix; };

    // A response style never directly follows an equaliser style that came
    // straight after it, so that no request is left behind by design.
    const Document documents[] { { 7.0f, 80.0f, 0.0f, 100.0f }, { 0.0f, 55.0f, 30.0f, 70.0f },
                                 { 10.0f, 100.0f, 0.0f, 40.0f }, { 14.0f, 20.0f, 65.0f, 100.0f } };
    std::vector<juce::MemoryBlock> states;

    for (const auto& d : documents)
        states.push_back (makeState (document (child (styleParamId, juce::String (d.style, 2)) + child (strengthParamId, juce::String (d.strength, 2))
                                               + child (lofiParamId, juce::String (d.lofi, 2)) + child (mixParamId, juce::String (d.mix, 2)))));

    std::atomic<bool> running { true };
    std::atomic<int> nonFinite { 0 };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::Random random (3);

        while (running.load())
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);

            host.process (buffer);

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    if (! std::isfinite (buffer.getSample (channel, i)))
                        ++nonFinite;

            ++blocks;
        }
    });

    std::thread automation ([&]
    {
        juce::Random random (4);
        const int automated[] { parameters.indexOf (inputParamId), parameters.indexOf (outputParamId) };

        while (running.load())
            parameters.setValue (automated[random.nextInt (2)], random.nextFloat());
    });

    constexpr int restores = 200;

    for (int restore = 0; restore < restores; ++restore)
    {
        const auto& d = documents[restore % 4];
        const auto& state = states[(size_t) (restore % 4)];
        ASSERT_TRUE (host.setChunk (HostInstance::processorChunkId(), state.getData(), state.getSize()));

        const auto values = parameterValues (processor);
        ASSERT_EQ (values[0], d.style) << "restore " << restore;
        ASSERT_EQ (values[1], d.strength) << "restore " << restore;
        ASSERT_EQ (values[2], d.lofi) << "restore " << restore;
        ASSERT_EQ (values[4], d.mix) << "restore " << restore;

        ASSERT_EQ (inspector.cachedStyle(), d.style) << "restore " << restore;
        ASSERT_EQ (inspector.cachedStrength(), d.strength) << "restore " << restore;
        ASSERT_EQ (inspector.cachedLofi(), d.lofi) << "restore " << restore;
        ASSERT_EQ (inspector.cachedMix(), d.mix) << "restore " << restore;

        // None, one or two blocks before the next restore.
        for (const auto blocksBefore = blocks.load(); blocks.load() < blocksBefore + restore % 3;)
            std::this_thread::yield();
    }

    running.store (false);
    audio.join();
    automation.join();

    EXPECT_EQ (nonFinite.load(), 0);

    juce::AudioBuffer<float> block (2, 256);
    block.clear();
    host.process (block);

    const auto& last = documents[(restores - 1) % 4];
    const auto values = parameterValues (processor);

    EXPECT_FALSE (inspector.styleChangePending());
    EXPECT_EQ (inspector.loadedStyleIndex(), (int) last.style);
    EXPECT_EQ (inspector.strengthSmoothed().getTargetValue(), last.strength * 0.01f);
    EXPECT_EQ (inspector.mixSmoothed().getTargetValue(), last.mix * 0.01f);
    EXPECT_EQ (inspector.inputGainSmoothed().getTargetValue(), juce::Decibels::decibelsToGain (values[3]));
    EXPECT_EQ (inspector.outputGainSmoothed().getTargetValue(), juce::Decibels::decibelsToGain (values[5]));
}
