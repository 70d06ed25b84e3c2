#pragma once

#include "HostParameterList.h"

// One plug-in instance as the host runs it: the processor made by
// createPluginFilter, its published parameters, its life (initialise,
// re-configure, uninitialise), block processing under the callback lock and
// the two state chunks the host keeps in its projects.
class HostInstance
{
public:
    HostInstance();

    // Hosts a processor made elsewhere rather than one from createPluginFilter.
    explicit HostInstance (std::unique_ptr<juce::AudioProcessor> processorToHost);

    ~HostInstance();

    // Sets the bus layout (the same channel set in and out) and prepares at the
    // rate with the largest block the host promises (at least 1024). Returns
    // false, leaving the instance uninitialised, when the layout is refused.
    bool initialise (const juce::AudioChannelSet& channels, double sampleRate, int maximumBlockSize = 1024);

    // As initialise, but prepares at exactly the block size given, as a host
    // that promises blocks smaller than 1024 does.
    bool initialiseAtBlockSize (const juce::AudioChannelSet& channels, double sampleRate, int blockSize);

    // A change of layout, rate or block size while running: release, then
    // initialise again.
    bool reconfigure (const juce::AudioChannelSet& channels, double sampleRate, int maximumBlockSize = 1024);

    void uninitialise();

    bool isInitialised() const noexcept { return initialised; }

    // Offline (AudioSuite-style) processing rather than real time.
    void setOffline (bool shouldBeOffline);

    // Processes one block in place, holding the processor's callback lock for
    // the whole call. A block longer than any prepared so far first prepares the
    // processor again, on this thread, inside the lock. While bypassed, the
    // framework's bypassed processing runs instead of the processor's.
    void process (juce::AudioBuffer<float>& buffer);

    // The host's own buffers: the input is copied into the output channels,
    // which are then processed in place.
    void process (const float* const* inputs, float* const* outputs, int numChannels, int numSamples);

    void setBypassed (bool shouldBeBypassed);
    bool isBypassed() const { return parameterList->isBypassed(); }

    // Chunk IDs, as four-character codes.
    static juce::uint32 processorChunkId();  // 'juce': the processor's state
    static juce::uint32 controlsChunkId();   // 'elck': the host's record of every published value
    static juce::String controlsChunkName() { return "Complete Controls State"; }

    juce::MemoryBlock getChunk (juce::uint32 chunkId);

    // Returns false for an unknown chunk ID or a controls chunk that does not parse.
    bool setChunk (juce::uint32 chunkId, const void* data, size_t size);

    juce::AudioProcessor& getProcessor() noexcept { return *processor; }
    HostParameterList& getParameters() noexcept { return *parameterList; }

    double getSampleRate() const noexcept { return sampleRate; }
    int getMaximumBlockSize() const noexcept { return maximumBlockSize; }

private:
    void prepare (double newSampleRate, int blockSize);

    std::unique_ptr<juce::AudioProcessor> processor;
    std::unique_ptr<HostParameterList> parameterList;
    juce::MidiBuffer midiBuffer;

    double sampleRate = 44100.0;
    int maximumBlockSize = 0;
    int lastBlockSize = 0;
    bool initialised = false;
};
