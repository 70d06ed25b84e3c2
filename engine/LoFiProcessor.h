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

    // The per-sample stage runs in passes over pieces of at most this many
    // samples, so that the saturations vectorise; longer blocks take several pieces.
    static constexpr int pieceLength = 256;

    // What the sequential pass hands to the per-channel passes.
    struct Piece
    {
        std::array<float, pieceLength> smoothedAmount;
        std::array<float, pieceLength> modulation;
        std::array<bool, pieceLength> takes;
        std::array<std::array<float, pieceLength>, 2> noiseDraws;
        std::array<float, pieceLength> quantised;
        std::array<float, pieceLength> softClipped;
    };

    Piece piece {};

    void processPiece (float* const* channels, int numChannels, int start, int length,
                       float depth1, float depth2, float drive, float steps, float noise,
                       bool holds, int holdLength, float phaseIncrement) noexcept;

    friend class CorvaneProcessorInspector;
};
