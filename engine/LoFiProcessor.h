#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>

// Degrades a block in place: random-rate wobble, asymmetric saturation,
// sample-and-hold, bit reduction, noise and soft clipping per sample, then
// band-limiting low-passes over the whole block. The amount (0 to 1) sets the
// depth of everything and is ramped over 50 ms.
//
// Handles the first two channels of a buffer; any further channels pass
// through untouched.
class LoFiProcessor
{
public:
    LoFiProcessor() = default;

    void prepare (double sampleRate, int maximumBlockSize);
    void reset();
    void process (juce::AudioBuffer<float>& buffer, float targetAmount);

    static float asymmetricSaturate (float x, float drive) noexcept;
    static float quantise (float x, float steps) noexcept;

private:
    using LowPass = juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>,
                                                   juce::dsp::IIR::Coefficients<float>>;

    LowPass lowPass12k;
    LowPass lowPassTop;
    LowPass lowPass3k;

    int holdCounter = 0;
    std::array<float, 2> heldSample {};

    juce::Random random;

    float wobblePhase1 = 0.0f;
    float wobblePhase2 = 0.0f;
    float wobbleRate1 = 0.8f;
    float wobbleRate2 = 6.5f;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> amount;

    double sampleRate = 44100.0;

    friend class CorvaneProcessorInspector;
};
