#include "BuiltPluginFixture.h"

#include <cmath>

namespace
{
    class PluginLoad : public BuiltPluginFixture {};

    struct ExpectedParameter
    {
        const char* name;
        float normalisedDefault;
    };

    const ExpectedParameter expectedParameters[] {
        { "Style", 0.0f }, { "Strength", 1.0f }, { "Lo-Fi", 0.0f }, { "Input", 0.5f }, { "Mix", 1.0f }, { "Output", 0.5f },
    };
}

TEST_P (PluginLoad, NameAndManufacturer)
{
    EXPECT_EQ (description.name, "Corvane");
    EXPECT_EQ (description.manufacturerName, "Trelkin");
    EXPECT_EQ (description.pluginFormatName, getFormatName (GetParam()));
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (instance->getName(), "Corvane");
}

TEST_P (PluginLoad, SixParametersWithTheirNamesAndDefaults)
{
    const auto& parameters = instance->getParameters();
    ASSERT_GE (parameters.size(), 6);

    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (parameters[i]->getName (1024), expectedParameters[i].name) << i;
        EXPECT_NEAR (parameters[i]->getDefaultValue(), expectedParameters[i].normalisedDefault, 1.0e-6f) << expectedParameters[i].name;
        EXPECT_NEAR (parameters[i]->getValue(), expectedParameters[i].normalisedDefault, 1.0e-6f) << expectedParameters[i].name;
    }

    // Anything beyond the six is the bypass switch that the format's wrapper adds.
    for (int i = 6; i < parameters.size(); ++i)
        EXPECT_EQ (parameters[i], instance->getBypassParameter()) << parameters[i]->getName (1024);
}

TEST_P (PluginLoad, OneInputAndOneOutputBus)
{
    EXPECT_EQ (instance->getBusCount (true), 1);
    EXPECT_EQ (instance->getBusCount (false), 1);
    EXPECT_EQ (instance->getTotalNumInputChannels(), 2);
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 2);
}

TEST_P (PluginLoad, ProcessesABlock)
{
    instance->prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);

    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < blockSize; ++n)
            buffer.setSample (c, n, 0.5f * std::sin (0.05f * (float) n));

    juce::MidiBuffer midi;
    instance->processBlock (buffer, midi);

    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < blockSize; ++n)
            ASSERT_TRUE (std::isfinite (buffer.getSample (c, n))) << "channel " << c << " sample " << n;

    EXPECT_TRUE (midi.isEmpty());
    instance->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (BuiltPlugin, PluginLoad, allBuiltPluginFormats(), builtPluginTestName);
