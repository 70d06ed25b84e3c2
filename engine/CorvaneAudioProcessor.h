#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "ConvolverStage.h"
#include "LoFiProcessor.h"
#include "StyleEntry.h"

#include <array>
#include <atomic>
#include <optional>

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

    // The equaliser styles 0, 1, 3 and 4; even channels run the left filter
    // set, odd channels the right one. Any other style passes the sample through.
    void prepareEqFilters();
    void updateEqCoefficients();
    float processEqSample (float sample, int style, int channel) noexcept;

    static constexpr int numStyles = 20;

    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept { return valueTreeState; }

    // The display name of a style index 0 to 19 (empty outside that range).
    juce::String getStyleName (int styleIndex) const;

private:
    juce::AudioProcessorValueTreeState valueTreeState;

    // The framework's zero-latency convolver transforms a whole partition of the
    // block size it was prepared with on every call, however few samples the call
    // brings. It is prepared for at most this many samples and takes longer
    // blocks in pieces, so that a host preparing for large blocks and calling
    // with small ones does not pay for large transforms each time. Responses
    // longer than the head run their remainder in larger partitions.
    static constexpr int convolverBlockSize = ConvolverStage::maximumPieceSize;
    static constexpr int convolverHeadSize = StyleConvolver::headSize;

    // The convolution styles' stage: its convolvers are built on the worker
    // thread that every instance in the process shares.
    ConvolverStage convolver;

    using EqFilter = juce::dsp::IIR::Filter<float>;
    EqFilter eq0HighPassLeft, eq0HighPassRight, eq0Peak1Left, eq0Peak1Right, eq0Peak2Left, eq0Peak2Right,
             eq0Peak3Left, eq0Peak3Right, eq0LowPassLeft, eq0LowPassRight;
    EqFilter eq1HighPassLeft, eq1PeakLeft, eq1LowPassLeft, eq1HighPassRight, eq1PeakRight, eq1LowPassRight;
    EqFilter eq3HighPassLeft, eq3PeakLeft, eq3LowPassLeft, eq3HighPassRight, eq3PeakRight, eq3LowPassRight;
    EqFilter eq4HighPassLeft, eq4LowPassLeft, eq4PeakLeft, eq4HighPassRight, eq4LowPassRight, eq4PeakRight;

    LoFiProcessor loFi;
    std::array<StyleEntry, numStyles> styleTable;

    juce::AudioBuffer<float> dryBuffer;
    juce::AudioBuffer<float> wetBuffer;

    float currentSampleRate = 44100.0f;

    // False after a preparation at a rate outside SampleRateRange, which built
    // nothing: blocks then pass through untouched.
    bool preparedAtServedRate = true;

    std::atomic<float> cachedStyle { 0.0f };
    std::atomic<float> cachedStrength { 0.0f };
    std::atomic<float> cachedLofi { 0.0f };
    std::atomic<float> cachedInputDb { 0.0f };
    std::atomic<float> cachedMix { 100.0f };
    std::atomic<float> cachedOutputDb { 0.0f };

    // The six parameters' own values (the tree's raw values) in the listened
    // order, style to output, which every block reads as it starts.
    std::array<const std::atomic<float>*, 6> parameterValues {};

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

    // The style whose stage ran the last block, or -1 after a preparation.
    int stageStyle = -1;

    void buildStyleTable();
    // Asks for the response, carrying the makeup gain as a linear factor; the
    // style index names it (-1 for bytes of no style). False at once for no bytes.
    bool loadStyleImpulseResponse (const char* data, size_t size, float makeupGain, int styleIndex = -1);
    // The response a style plays at the prepared rate, or none for an
    // equaliser style or an index outside the table.
    ResponseKey responseKeyFor (int styleIndex) const;
    void selectStyle (int index);

    // The chain of processEqSample over a whole channel of a block, one filter at a time.
    void processEqBlock (float* samples, int numSamples, int style, int channel) noexcept;

    // Calls the function with the style's chain of filters for the channel's
    // side, in processing order; false, without a call, for any other style.
    template <typename Function>
    bool withEqChain (int style, int channel, Function&& function) noexcept;

    // The six cached members, each with its parameter's ID, in the listened order.
    std::array<std::pair<const juce::String*, std::atomic<float>*>, 6> cachedValuesWithIds() noexcept;

    void takeStyleRequest();
    void enterStyleStage (int style);
    void resetEqChain (int style) noexcept;
    void growScratchBuffers (int numChannels, int numSamples);

    friend class CorvaneProcessorInspector;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvaneAudioProcessor)
};
