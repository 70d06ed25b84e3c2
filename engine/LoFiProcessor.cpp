#include "LoFiProcessor.h"

#include "ApproximatelyEqual.h"
#include "BitExactMaths.h"

#include <cmath>

namespace
{
    constexpr float twoPi = 6.2831855f;
    constexpr double rampLengthSeconds = 0.05;
    constexpr int maximumChannels = 2;
}

void LoFiProcessor::processPiece (float* const* channels, int numChannels, int start, int length,
                                  float depth1, float depth2, float drive, float steps, float noise,
                                  bool holds, int holdLength, float phaseIncrement) noexcept
{
    auto* const e = piece.smoothedAmount.data();
    auto* const mod = piece.modulation.data();
    auto* const takes = piece.takes.data();

    auto quantises = false;
    auto softClips = false;

    // Everything that carries from sample to sample, with the generator's draws
    // in their fixed order: r1, r2, then the noise of each channel.
    for (int n = 0; n < length; ++n)
    {
        e[n] = amount.getNextValue();
        quantises = quantises || e[n] > 0.1f;
        softClips = softClips || e[n] > 0.4f;

        const auto r1 = random.nextFloat();
        const auto r2 = random.nextFloat();

        wobblePhase1 = (r1 * 0.1f + wobbleRate1) * phaseIncrement + wobblePhase1;
        wobblePhase2 = (r2 * 0.5f + wobbleRate2) * phaseIncrement + wobblePhase2;

        if (wobblePhase1 >= twoPi)
            wobblePhase1 -= twoPi;

        if (wobblePhase2 >= twoPi)
            wobblePhase2 -= twoPi;

        mod[n] = (sinf (wobblePhase2) * depth2 + 1.0f) * (sinf (wobblePhase1) * depth1 + 1.0f);

        auto take = false;

        if (holds)
        {
            take = holdCounter >= holdLength;
            holdCounter = take ? 1 : holdCounter + 1;
        }

        takes[n] = take;

        if (noise > 0.0f)
            for (int c = 0; c < numChannels; ++c)
                piece.noiseDraws[(size_t) c][(size_t) n] = random.nextFloat();
    }

    for (int c = 0; c < numChannels; ++c)
    {
        auto* const samples = channels[c] + start;
        const auto* const draws = piece.noiseDraws[(size_t) c].data();

        for (int n = 0; n < length; ++n)
            samples[n] = asymmetricSaturate (mod[n] * samples[n] * drive, e[n] * 0.2f) / drive;

        if (holds)
        {
            auto held = heldSample[(size_t) c];

            for (int n = 0; n < length; ++n)
            {
                if (takes[n])
                    held = samples[n];

                samples[n] = held;
            }

            heldSample[(size_t) c] = held;
        }

        // Quantised through an array, for the same reason as the soft clip below.
        if (quantises)
        {
            auto* const quantised = piece.quantised.data();

            for (int n = 0; n < length; ++n)
                quantised[n] = quantise (samples[n], steps);

            for (int n = 0; n < length; ++n)
                samples[n] = e[n] > 0.1f ? quantised[n] : samples[n];
        }

        if (noise > 0.0f)
        {
            for (int n = 0; n < length; ++n)
            {
                const auto r = draws[n];
                samples[n] = samples[n] + (r + r - 1.0f) * noise;
            }
        }

        // The soft clip goes through its own array: computed in the loop that
        // chooses, it would be branched around, and that loop would not vectorise.
        if (softClips)
        {
            auto* const clipped = piece.softClipped.data();

            for (int n = 0; n < length; ++n)
                clipped[n] = BitExactMaths::tanh (samples[n] * 1.4f) / 1.4f;

            for (int n = 0; n < length; ++n)
                samples[n] = e[n] > 0.4f ? clipped[n] : samples[n];
        }

        for (int n = 0; n < length; ++n)
            samples[n] = asymmetricSaturate (samples[n], 0.4f);
    }
}

void LoFiProcessor::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;

    const juce::dsp::ProcessSpec processSetup { sampleRate, (juce::uint32) maximumBlockSize, (juce::uint32) maximumChannels };

    for (auto* lowPass : { &lowPass12k, &lowPassTop, &lowPass3k })
        lowPass->prepare (processSetup);

    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    const auto topFrequency = (float) (sampleRate * (double) 0.45f);

    // Below 26.7 kHz the fixed corners would sit at or above Nyquist, where the
    // design is unstable; there they stop at the top low-pass's corner.
    const auto belowNyquist = [topFrequency] (float frequency) { return juce::jmin (frequency, topFrequency); };

    *lowPass12k.state = *Coefficients::makeLowPass (sampleRate, belowNyquist (12000.0f), 0.8f);
    *lowPassTop.state = *Coefficients::makeLowPass (sampleRate, topFrequency, 0.7f);
    *lowPass3k.state = *Coefficients::makeLowPass (sampleRate, belowNyquist (3000.0f), 0.707f);

    reset();
}

void LoFiProcessor::reset()
{
    lowPass12k.reset();
    lowPassTop.reset();
    lowPass3k.reset();

    holdCounter = 0;
    heldSample = {};
    wobblePhase1 = 0.0f;
    wobblePhase2 = 0.0f;

    amount.reset (sampleRate, rampLengthSeconds);
    amount.setCurrentAndTargetValue (0.0f);
}

void LoFiProcessor::process (juce::AudioBuffer<float>& buffer, float targetAmount)
{
    if (targetAmount <= 0.001f)
        return;

    // The smoother restarts its ramp on any target that is not exactly equal;
    // a target within rounding of the current one must leave a running ramp alone.
    if (! isApproximatelyEqual (targetAmount, amount.getTargetValue()))
        amount.setTargetValue (targetAmount);

    const auto a = amount.getCurrentValue();

    const auto depth1 = a * 0.005f;
    const auto depth2 = a * 0.002f;
    const auto drive = 2.0f * a + 1.0f;
    const auto hold = a * 9.0f + 1.0f;
    const auto steps = 65536.0f / (a * 20.0f + 1.0f);
    const auto noise = a * 0.03f;
    const auto phaseIncrement = twoPi / (float) sampleRate;

    const auto holds = hold > 1.0f;
    const auto holdLength = (int) hold;

    // Two held samples and two channel filters per low-pass: further channels are left alone.
    const auto numChannels = juce::jmin (buffer.getNumChannels(), maximumChannels);
    const auto numSamples = buffer.getNumSamples();
    auto* const* channels = buffer.getArrayOfWritePointers();

    for (int start = 0; start < numSamples; start += pieceLength)
        processPiece (channels, numChannels, start, juce::jmin (pieceLength, numSamples - start),
                      depth1, depth2, drive, steps, noise, holds, holdLength, phaseIncrement);

    juce::dsp::AudioBlock<float> block (channels, (size_t) numChannels, (size_t) numSamples);
    const juce::dsp::ProcessContextReplacing<float> context (block);

    lowPass12k.process (context);
    lowPass3k.process (context);

    if (amount.getCurrentValue() > 0.2f)
        lowPassTop.process (context);
}

float LoFiProcessor::asymmetricSaturate (float x, float drive) noexcept
{
    const auto v = (drive + 1.0f) * x;

    // The negative half clips harder than the positive one, so loud signals come out lopsided.
    const auto scale = v >= 0.0f ? 0.7f : 0.9f;
    return BitExactMaths::tanh (scale * v) / scale;
}

float LoFiProcessor::quantise (float x, float steps) noexcept
{
    return BitExactMaths::roundHalfAwayFromZero (x * steps) / steps;
}
