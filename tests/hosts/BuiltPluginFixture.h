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

// Names the format in test names and failure messages.
void PrintTo (BuiltPluginFormat format, std::ostream* stream);

// Both formats, for INSTANTIATE_TEST_SUITE_P, and a readable test-name suffix.
testing::internal::ParamGenerator<BuiltPluginFormat> allBuiltPluginFormats();
std::string builtPluginTestName (const testing::TestParamInfo<BuiltPluginFormat>& info);

// Scans the built binary of one format with the framework's own plug-in
// hosting and instantiates what it found.
class BuiltPlugin
{
public:
    static constexpr double defaultSampleRate = 44100.0;
    static constexpr int defaultBlockSize = 512;

    // Fails the running test unless the scan finds the plug-in exactly once.
    explicit BuiltPlugin (BuiltPluginFormat format);

    bool wasFound() const noexcept { return found; }
    const juce::PluginDescription& getDescription() const noexcept { return description; }

    // A new instance; fails the running test when there is none.
    std::unique_ptr<juce::AudioPluginInstance> createInstance (double rate = defaultSampleRate, int maximumBlockSize = defaultBlockSize);

private:
    juce::OwnedArray<juce::PluginDescription> scan (BuiltPluginFormat format);

    juce::AudioPluginFormatManager formatManager;
    juce::PluginDescription description;
    bool found = false;
};

// The hosted parameter of that name; the LV2 host lists its ports in its own
// order, with the bypass switch among them.
juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name);

// A test with one instance of the built plug-in of one format. Derive a test
// from it and instantiate the suite with allBuiltPluginFormats().
class BuiltPluginFixture : public testing::TestWithParam<BuiltPluginFormat>
{
protected:
    static constexpr double sampleRate = BuiltPlugin::defaultSampleRate;
    static constexpr int blockSize = BuiltPlugin::defaultBlockSize;

    void SetUp() override;
    void TearDown() override;

    juce::AudioProcessorParameter* parameterNamed (const juce::String& name) const { return ::parameterNamed (*instance, name); }

    std::unique_ptr<BuiltPlugin> plugin;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};
