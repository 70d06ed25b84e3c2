/*
 * Runs one hosted processor through the host's life cycle. The constructors build the processor
 * and its parameter list, and initialise sets a single input and output bus with the same channel
 * set and prepares. Process then feeds blocks under the processor's callback lock, and the chunk
 * methods save and restore either the processor's own state or a text record of the host's values.
 * Between initialisations maximumBlockSize only grows, so a block re-prepares the processor only
 * when it is longer than every block before it.
 */
#include "HostInstance.h"

namespace
{
    // Packs four characters into one code, the first in the most significant byte; each goes
    // through uint8 first so a negative char cannot sign-extend over the higher bytes.
    constexpr juce::uint32 makeChunkId (char a, char b, char c, char d)
    {
        return ((juce::uint32) (juce::uint8) a << 24) | ((juce::uint32) (juce::uint8) b << 16)
             | ((juce::uint32) (juce::uint8) c << 8) | (juce::uint32) (juce::uint8) d;
    }
}

HostInstance::HostInstance()
    : HostInstance (std::unique_ptr<juce::AudioProcessor> (createPluginFilter()))
{
}

// The parameter list is built from *processor, which works because the header declares processor
// before parameterList, so it is already set here.
HostInstance::HostInstance (std::unique_ptr<juce::AudioProcessor> processorToHost)
    : processor (std::move (processorToHost)),
      parameterList (std::make_unique<HostParameterList> (*processor))
{
}

HostInstance::~HostInstance()
{
    // Releases resources while both objects still exist, then drops the parameter list, which
    // unregisters from the processor, before the processor itself.
    uninitialise();
    parameterList.reset();
    processor.reset();
}

juce::uint32 HostInstance::processorChunkId() { return makeChunkId ('j', 'u', 'c', 'e'); }
juce::uint32 HostInstance::controlsChunkId() { return makeChunkId ('e', 'l', 'c', 'k'); }

bool HostInstance::initialise (const juce::AudioChannelSet& channels, double newSampleRate, int newMaximumBlockSize)
{
    // Example: a host promising 256 samples prepares at 1024; one promising 4096 prepares at 4096.
    return initialiseAtBlockSize (channels, newSampleRate, juce::jmax (1024, newMaximumBlockSize));
}

bool HostInstance::initialiseAtBlockSize (const juce::AudioChannelSet& channels, double newSampleRate, int blockSize)
{
    if (initialised)
        uninitialise();

    // The processor must both accept the layout and apply it; if it refuses, the instance stays
    // uninitialised, because any earlier initialisation was already released above.
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channels);
    layout.outputBuses.add (channels);

    if (! processor->checkBusesLayoutSupported (layout) || ! processor->setBusesLayout (layout))
        return false;

    // Zero makes prepare use exactly blockSize instead of a larger size kept from an earlier
    // initialisation.
    maximumBlockSize = 0;
    lastBlockSize = blockSize;
    prepare (newSampleRate, lastBlockSize);
    initialised = true;
    return true;
}

bool HostInstance::reconfigure (const juce::AudioChannelSet& channels, double newSampleRate, int newMaximumBlockSize)
{
    return initialise (channels, newSampleRate, newMaximumBlockSize);
}

void HostInstance::uninitialise()
{
    if (! initialised)
        return;

    processor->releaseResources();
    initialised = false;
}

void HostInstance::setOffline (bool shouldBeOffline)
{
    processor->setNonRealtime (shouldBeOffline);
}

void HostInstance::prepare (double newSampleRate, int blockSize)
{
    sampleRate = newSampleRate;
    // Never shrinks: after a 2048-sample block, prepare with 512 still prepares at 2048.
    maximumBlockSize = juce::jmax (maximumBlockSize, blockSize);
    processor->setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);
    processor->prepareToPlay (sampleRate, maximumBlockSize);
}

void HostInstance::process (juce::AudioBuffer<float>& buffer)
{
    jassert (initialised);

    const juce::ScopedLock lock (processor->getCallbackLock());

    const auto numSamples = buffer.getNumSamples();
    // Each block starts with an empty MIDI buffer, so nothing the processor wrote into it last
    // time carries over.
    midiBuffer.clear();

    // Example: prepared at 1024, a 300-sample block only reports the new size, while a 2000-sample
    // block also prepares again at 2000.
    if (numSamples != lastBlockSize)
    {
        lastBlockSize = numSamples;
        processor->setRateAndBufferSizeDetails (sampleRate, lastBlockSize);

        if (numSamples > maximumBlockSize)
            prepare (sampleRate, numSamples);
    }

    if (processor->isSuspended())
    {
        buffer.clear();
        return;
    }

    // The framework's bypassed processing runs only when the processor has no bypass parameter of
    // its own; otherwise the bypass value sits in that parameter and processBlock runs.
    if (parameterList->isBypassed() && processor->getBypassParameter() == nullptr)
        processor->processBlockBypassed (buffer, midiBuffer);
    else
        processor->processBlock (buffer, midiBuffer);
}

void HostInstance::process (const float* const* inputs, float* const* outputs, int numChannels, int numSamples)
{
    // Skips the copy for channels the host already processes in place.
    for (int channel = 0; channel < numChannels; ++channel)
        if (inputs[channel] != outputs[channel])
            juce::FloatVectorOperations::copy (outputs[channel], inputs[channel], numSamples);

    // The buffer refers to the host's output channels, so processing in place writes the result
    // straight into them.
    juce::AudioBuffer<float> buffer (outputs, numChannels, numSamples);
    process (buffer);
}

void HostInstance::setBypassed (bool shouldBeBypassed)
{
    // Goes through the same path as host automation, so listeners and the host's record update
    // too; 1 means bypassed.
    parameterList->setValue (parameterList->indexOf (HostParameterList::bypassParameterId), shouldBeBypassed ? 1.0f : 0.0f);
}

// The controls chunk is UTF-8 text, one line per published parameter in the
// published order: the parameter's ID, a tab, and the host's record of its
// normalised value with nine decimals.
juce::MemoryBlock HostInstance::getChunk (juce::uint32 chunkId)
{
    juce::MemoryBlock block;

    if (chunkId == processorChunkId())
    {
        processor->getStateInformation (block);
    }
    else if (chunkId == controlsChunkId())
    {
        juce::String text;

        for (int i = 0; i < parameterList->size(); ++i)
            text << parameterList->getInfo (i).id << "\t" << juce::String (parameterList->getHostValue (i), 9) << "\n";

        // No terminating zero is appended; the size is exactly the text's UTF-8 bytes.
        block.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    return block;
}

bool HostInstance::setChunk (juce::uint32 chunkId, const void* data, size_t size)
{
    if (chunkId == processorChunkId())
    {
        // The host's chunk sizes are 32-bit signed, like the processor's.
        if (size > (size_t) std::numeric_limits<int>::max())
            return false;

        // The size check above keeps this cast within int.
        processor->setStateInformation (data, (int) size);

        // The host then reads back every value the state may have changed.
        parameterList->refreshHostValues();
        return true;
    }

    if (chunkId != controlsChunkId())
        return false;

    const auto* bytes = static_cast<const char*> (data);

    // Rejects null data, invalid UTF-8 and any zero byte, before the text is built.
    if (data == nullptr || size > (size_t) std::numeric_limits<int>::max()
        || ! juce::CharPointer_UTF8::isValidString (bytes, (int) size)
        || std::memchr (bytes, 0, size) != nullptr)
        return false;

    const auto text = juce::String::fromUTF8 (bytes, (int) size);
    // Values are collected first and applied only once every line has parsed, so a bad line leaves
    // every parameter unchanged; a repeated ID is applied in order, so its last line wins.
    std::vector<std::pair<int, float>> values;

    for (const auto& line : juce::StringArray::fromLines (text))
    {
        if (line.isEmpty())
            continue;

        const auto id = line.upToFirstOccurrenceOf ("\t", false, false);
        const auto valueText = line.fromFirstOccurrenceOf ("\t", false, false).trim();
        const auto index = parameterList->indexOf (id);
        const auto value = valueText.getFloatValue();

        // The character check refuses text such as "0.5abc", which getFloatValue alone would read
        // as 0.5.
        if (index < 0 || valueText.isEmpty() || ! valueText.containsOnly ("0123456789.-+eE") || ! std::isfinite (value))
            return false;

        // Out-of-range values are clamped: 1.7 becomes 1, -0.2 becomes 0.
        values.emplace_back (index, juce::jlimit (0.0f, 1.0f, value));
    }

    for (const auto& [index, value] : values)
        parameterList->setValue (index, value);

    return true;
}
