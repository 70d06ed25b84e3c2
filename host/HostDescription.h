#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// What the host learns about the plug-in at registration, built the way the
// framework's AAX wrapper builds it: a temporary processor is made, asked about
// its buses and layouts, and deleted again.

// A channel format the host knows, under its own name, in the wrapper's order.
struct HostStemFormat
{
    juce::String name;
    juce::AudioChannelSet channelSet;
};

// The stem formats the wrapper offers for each direction, in its order.
const std::vector<HostStemFormat>& getHostStemFormats();

// The format that stands for a disabled bus.
HostStemFormat getDisabledStemFormat();

struct HostConfiguration
{
    HostStemFormat input, output;
    juce::uint32 manufacturerId = 0, productId = 0;
    juce::uint32 nativePluginId = 0, audioSuitePluginId = 0;
    bool canBypass = false;
    bool usesGenericEditor = false;
    bool multiMonoSupport = false;
    bool observesTransportState = false;
    bool sideChainInput = false;
    int auxiliaryOutputStems = 0;
    bool midiInput = false, midiOutput = false;
};

struct HostPluginDescription
{
    juce::StringArray effectNames;
    juce::uint32 category = 0;
    int numMeters = 0;
    std::vector<HostConfiguration> configurations;
    juce::String effectIdentifier;
    juce::String manufacturerName;
    juce::StringArray packageNames;
    int versionCode = 0;
};

// The native and AudioSuite plug-in IDs the wrapper publishes for a pair of
// main-bus formats: whatever the processor's getAAXPluginIDForMainBusConfig gives.
struct HostPluginIds
{
    juce::uint32 native = 0, audioSuite = 0;
};

HostPluginIds getPluginIds (const juce::AudioProcessor& processor,
                            const juce::AudioChannelSet& mainInput,
                            const juce::AudioChannelSet& mainOutput);

// Builds the description from a temporary processor made by createPluginFilter.
HostPluginDescription describePlugin();

// The four characters of a code such as 'jcbb', most significant byte first.
juce::String fourCharCodeToString (juce::uint32 code);

// A readable, multi-line form of the description.
juce::String toText (const HostPluginDescription& description);
