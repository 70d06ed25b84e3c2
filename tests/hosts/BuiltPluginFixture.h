#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

// The plug-in binaries this build produced, as a host finds them.
enum class BuiltPluginFormat
{
    vst3,
    lv2
};

juce::String getFormatName (BuiltPluginFormat format);

// Both formats, for INSTANTIATE_TEST_SUITE_P, and a readable test-name suffix.
testing::internal::ParamGenerator<BuiltPluginFormat> allBuiltPluginFormats();
std::string builtPluginTestName (const testing::TestParamInfo<BuiltPluginFormat>& info);

// Scans the built binary of one format with the framework's own plug-in
// hosting and instantiates what it found. Derive a test from it and
// instantiate the suite with allBuiltPluginFormats().
class BuiltPluginFixture : public testing::TestWithParam<BuiltPluginFormat>
{
protected:
    static constexpr double sampleRate = 44100.0;
    static constexpr int blockSize = 512;

    void SetUp() override;
    void TearDown() override;

    // The descriptions the format's scan found in the built binary.
    juce::OwnedArray<juce::PluginDescription> scan();

    juce::AudioPluginFormatManager formatManager;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};
