#pragma once

#include "CorvaneAudioProcessor.h"
#include "CorvaneProcessorInspector.h"

#include <chrono>
#include <thread>

// Drives a processor directly, the way the block tests need: plain parameter
// values, blocks of a given signal, and waiting for the convolver to switch
// to a newly handed-over response.
class ProcessorDriver
{
public:
    explicit ProcessorDriver (int numChannels = 2)
    {
        const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        processor.setBusesLayout (layout);
    }

    void setPlainValue (const juce::String& id, float plainValue)
    {
        auto* parameter = processor.getValueTreeState().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    void prepare (double sampleRate = 44100.0, int blockSize = 512)
    {
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    void process (juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    // A block of numSamples holding the given value in every channel, processed.
    juce::AudioBuffer<float> processConstant (float value, int numSamples, int numChannels = -1)
    {
        juce::AudioBuffer<float> buffer (numChannels < 0 ? processor.getTotalNumOutputChannels() : numChannels, numSamples);

        for (int c = 0; c < buffer.getNumChannels(); ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, numSamples);

        process (buffer);
        return buffer;
    }

    // Runs blocks of silence until every 50 ms ramp has ended.
    void settle (int blockSize = 512)
    {
        for (int done = 0; done < (int) (0.06 * processor.getSampleRate()) + blockSize; done += blockSize)
            processConstant (0.0f, blockSize);
    }

    // Runs blocks of silence until the convolver's response size changes from
    // what it was, as it does once the background thread has built a new one.
    bool waitForResponseChange (int previousSize, int blockSize = 512)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);

        while (std::chrono::steady_clock::now() < deadline)
        {
            processConstant (0.0f, blockSize);

            if (inspector.responseSize() != previousSize)
                return true;

            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }

        return false;
    }

    CorvaneAudioProcessor processor;
    CorvaneProcessorInspector inspector { processor };
};
