#include "BuiltPluginFixture.h"

#include <algorithm>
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
    // The VST3 host lists the six in their own order; the LV2 host lists the ports
    // its bundle declares, in the bundle's order, with the wrapper's bypass
    // switch among them. Either way each of the six is there exactly once, and
    // anything else is the bypass switch.
    const auto& parameters = instance->getParameters();
    std::vector<juce::AudioProcessorParameter*> ours;

    for (auto* parameter : parameters)
    {
        const auto isOurs = std::any_of (std::begin (expectedParameters), std::end (expectedParameters),
                                         [&] (const auto& e) { return parameter->getName (1024) == e.name; });

        if (isOurs)
            ours.push_back (parameter);
        else
            EXPECT_EQ (parameter, instance->getBypassParameter()) << parameter->getName (1024);
    }

    ASSERT_EQ (ours.size(), 6u);

    if (GetParam() == BuiltPluginFormat::vst3)
    {
        for (size_t i = 0; i < 6; ++i)
            EXPECT_EQ (ours[i]->getName (1024), expectedParameters[i].name) << i;
    }

    for (const auto& expected : expectedParameters)
    {
        const auto found = std::find_if (ours.begin(), ours.end(), [&] (auto* p) { return p->getName (1024) == expected.name; });
        ASSERT_NE (found, ours.end()) << expected.name;
        EXPECT_NEAR ((*found)->getDefaultValue(), expected.normalisedDefault, 1.0e-6f) << expected.name;
        EXPECT_NEAR ((*found)->getValue(), expected.normalisedDefault, 1.0e-6f) << expected.name;
    }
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

// The LV2 bundle lists the one program as a preset, under its name. (The
// framework's VST3 host sees programs only through a program-change parameter,
// which its VST3 wrapper publishes for two programs or more; the VST3 validator
// reads the program's name.)
namespace
{
    class PluginPrograms : public BuiltPluginFixture {};
}

TEST_P (PluginPrograms, OneProgramNamedDefault)
{
    ASSERT_EQ (instance->getNumPrograms(), 1);
    EXPECT_EQ (instance->getProgramName (0), "Default");
    EXPECT_EQ (instance->getCurrentProgram(), 0);
}

INSTANTIATE_TEST_SUITE_P (BuiltPlugin, PluginPrograms, testing::Values (BuiltPluginFormat::lv2), builtPluginTestName);
