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
