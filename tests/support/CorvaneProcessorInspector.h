#pragma once

#include "CorvaneAudioProcessor.h"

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

    juce::dsp::Convolution& convolution() { return processor.convolution; }

private:
    CorvaneAudioProcessor& processor;
};
