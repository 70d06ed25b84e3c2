#pragma once

#include "CorvaneAudioProcessor.h"
#include "StyleResponse.h"

#include <array>

// Test-only access to the processor's private state, through the one friend
// declaration the processor grants.
class CorvaneProcessorInspector
{
public:
    explicit CorvaneProcessorInspector (CorvaneAudioProcessor& p) : processor (p) {}

    float currentSampleRate() const { return processor.currentSampleRate; }

    float cachedStyle() const { return processor.cachedStyle.load(); }
    float cachedStrength() const { return processor.cachedStrength.load(); }
    float cachedLofi() const { return processor.cachedLofi.load(); }
    float cachedInputDb() const { return processor.cachedInputDb.load(); }
    float cachedMix() const { return processor.cachedMix.load(); }
    float cachedOutputDb() const { return processor.cachedOutputDb.load(); }

    bool styleChangePending() const { return processor.styleChangePending.load(); }
    int pendingStyle() const { return processor.pendingStyle.load(); }
    int loadedStyleIndex() const { return processor.loadedStyleIndex.load(); }
    void setLoadedStyleIndex (int index) { processor.loadedStyleIndex.store (index); }
    int styleInFlight() const { return processor.styleInFlight.load(); }

    // As if the audio thread had taken and finished the request.
    void clearStyleRequest()
    {
        processor.styleChangePending.store (false);
        processor.styleInFlight.store (-1);
    }

    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;
    Smoother& inputGainSmoothed() { return processor.inputGainSmoothed; }
    Smoother& outputGainSmoothed() { return processor.outputGainSmoothed; }
    Smoother& strengthSmoothed() { return processor.strengthSmoothed; }
    Smoother& mixSmoothed() { return processor.mixSmoothed; }

    juce::AudioBuffer<float>& dryBuffer() { return processor.dryBuffer; }
    juce::AudioBuffer<float>& wetBuffer() { return processor.wetBuffer; }

    // Frames of the response the convolver stage plays (0 for silence): every
    // style's response has its own length.
    int responseSize() const { return processor.convolver.getResponseSize(); }

    // The convolver that plays, as the worker built it; null for silence.
    const StyleConvolver* playingConvolver() const { return processor.convolver.getPlaying(); }

    // A response was asked for and may not be in use yet.
    bool responseHandOverInFlight() const { return processor.convolver.isHandOverInFlight(); }

    // How the processor sets its convolver up: the head partition it is
    // constructed with and the longest piece it is prepared for.
    static constexpr int convolverHeadSize = CorvaneAudioProcessor::convolverHeadSize;
    static constexpr int convolverBlockSize = CorvaneAudioProcessor::convolverBlockSize;

    using EqFilter = juce::dsp::IIR::Filter<float>;

    // Listed in the order in which the processor is meant to declare them.
    std::array<EqFilter*, 28> eqFilters()
    {
        auto& p = processor;
        return { &p.eq0HighPassLeft, &p.eq0HighPassRight, &p.eq0Peak1Left, &p.eq0Peak1Right, &p.eq0Peak2Left,
                 &p.eq0Peak2Right, &p.eq0Peak3Left, &p.eq0Peak3Right, &p.eq0LowPassLeft, &p.eq0LowPassRight,
                 &p.eq1HighPassLeft, &p.eq1PeakLeft, &p.eq1LowPassLeft, &p.eq1HighPassRight, &p.eq1PeakRight, &p.eq1LowPassRight,
                 &p.eq3HighPassLeft, &p.eq3PeakLeft, &p.eq3LowPassLeft, &p.eq3HighPassRight, &p.eq3PeakRight, &p.eq3LowPassRight,
                 &p.eq4HighPassLeft, &p.eq4LowPassLeft, &p.eq4PeakLeft, &p.eq4HighPassRight, &p.eq4LowPassRight, &p.eq4PeakRight };
    }

    LoFiProcessor& loFi() { return processor.loFi; }

    // The lo-fi block's private state, of the processor's block or of one on its own.
    class LoFi
    {
    public:
        explicit LoFi (LoFiProcessor& l) : loFi (l) {}

        using LowPass = LoFiProcessor::LowPass;

        LowPass& lowPass12k() { return loFi.lowPass12k; }
        LowPass& lowPassTop() { return loFi.lowPassTop; }
        LowPass& lowPass3k() { return loFi.lowPass3k; }

        int holdCounter() const { return loFi.holdCounter; }
        std::array<float, 2> heldSample() const { return loFi.heldSample; }
        juce::Random& random() { return loFi.random; }
        float wobblePhase1() const { return loFi.wobblePhase1; }
        float wobblePhase2() const { return loFi.wobblePhase2; }
        float wobbleRate1() const { return loFi.wobbleRate1; }
        float wobbleRate2() const { return loFi.wobbleRate2; }
        Smoother& amount() { return loFi.amount; }
        double sampleRate() const { return loFi.sampleRate; }

    private:
        LoFiProcessor& loFi;
    };

    const StyleEntry& styleEntry (int index) const { return processor.styleTable[(size_t) index]; }
    bool loadStyleImpulseResponse (const char* data, size_t size, float makeupGain = 1.0f)
    {
        return processor.loadStyleImpulseResponse (data, size, makeupGain);
    }
    // Points a row of the style table at other bytes, as a damaged build would.
    void setStyleBytes (int index, const char* data, size_t size)
    {
        processor.styleTable[(size_t) index].data = data;
        processor.styleTable[(size_t) index].size = size;
    }
    void selectStyle (int index) { processor.selectStyle (index); }

    // What the worker hands a convolver for these bytes at the current rate,
    // before the makeup gain: the buffer and its sample rate.
    std::optional<StyleResponse> levelledResponse (const char* data, size_t size) const
    {
        return StyleResponse::levelled (data, size, (double) processor.currentSampleRate);
    }

private:
    CorvaneAudioProcessor& processor;
};
