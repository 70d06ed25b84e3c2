#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>

class CorvaneAudioProcessor : public juce::AudioProcessor,
                              public juce::AudioProcessorValueTreeState::Listener
{
public:
    CorvaneAudioProcessor();
    ~CorvaneAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout() const;
    void updateCachedParameters();

    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept { return valueTreeState; }

    // The display name of a style index 0 to 19 (empty outside that range).
    juce::String getStyleName (int styleIndex) const;

private:
    juce::AudioProcessorValueTreeState valueTreeState;
    juce::dsp::Convolution convolution;

    juce::AudioBuffer<float> dryBuffer;
    juce::AudioBuffer<float> wetBuffer;

    float currentSampleRate = 44100.0f;

    std::atomic<float> cachedStyle { 0.0f };
    std::atomic<float> cachedStrength { 0.0f };
    std::atomic<float> cachedLofi { 0.0f };
    std::atomic<float> cachedInputDb { 0.0f };
    std::atomic<float> cachedMix { 100.0f };
    std::atomic<float> cachedOutputDb { 0.0f };

    std::atomic<bool> styleChangePending { false };
    std::atomic<int32_t> pendingStyle { 0 };
    std::atomic<int32_t> loadedStyleIndex { -1 };

    // The impulse-response style whose request is pending or being loaded, or -1.
    // A change back to the loaded style while another one is on its way must not
    // be lost, so changes are compared with this index while it is set.
    std::atomic<int32_t> styleInFlight { -1 };

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> inputGainSmoothed;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> outputGainSmoothed;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> strengthSmoothed;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> mixSmoothed;

    void takeStyleRequest();
    void growScratchBuffers (int numChannels, int numSamples);

    friend class CorvaneProcessorInspector;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvaneAudioProcessor)
};
