#include "LoFiProcessor.h"

#include <cmath>
#include <limits>

namespace
{
    constexpr float twoPi = 6.2831855f;
    constexpr double rampLengthSeconds = 0.05;
    constexpr int maximumChannels = 2;

    // The smoother restarts its ramp on any target that is not exactly equal;
    // a target within rounding of the current one must leave a running ramp alone.
    bool isApproximatelyEqual (float a, float b) noexcept
    {
        const auto difference = std::abs (a - b);
        return difference <= std::numeric_limits<float>::min()
            || difference <= std::numeric_limits<float>::epsilon() * juce::jmax (std::abs (a), std::abs (b));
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

    for (int n = 0; n < numSamples; ++n)
    {
        const auto e = amount.getNextValue();

        const auto r1 = random.nextFloat();
        const auto r2 = random.nextFloat();

        wobblePhase1 = (r1 * 0.1f + wobbleRate1) * phaseIncrement + wobblePhase1;
        wobblePhase2 = (r2 * 0.5f + wobbleRate2) * phaseIncrement + wobblePhase2;

        if (wobblePhase1 >= twoPi)
            wobblePhase1 -= twoPi;

        if (wobblePhase2 >= twoPi)
            wobblePhase2 -= twoPi;

        const auto mod = (sinf (wobblePhase2) * depth2 + 1.0f) * (sinf (wobblePhase1) * depth1 + 1.0f);

        auto take = false;

        if (holds)
        {
            take = holdCounter >= holdLength;
            holdCounter = take ? 1 : holdCounter + 1;
        }

        for (int c = 0; c < numChannels; ++c)
        {
            auto& sample = channels[c][n];
            auto y = asymmetricSaturate (mod * sample * drive, e * 0.2f) / drive;

            if (holds)
            {
                if (take)
                    heldSample[(size_t) c] = y;

                y = heldSample[(size_t) c];
            }

            if (e > 0.1f)
                y = quantise (y, steps);

            if (noise > 0.0f)
            {
                const auto r = random.nextFloat();
                y = y + (r + r - 1.0f) * noise;
            }

            if (e > 0.4f)
                y = tanhf (y * 1.4f) / 1.4f;

            sample = asymmetricSaturate (y, 0.4f);
        }
    }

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
    if (v >= 0.0f)
        return tanhf (0.7f * v) / 0.7f;

    return tanhf (0.9f * v) / 0.9f;
}

float LoFiProcessor::quantise (float x, float steps) noexcept
{
    return roundf (x * steps) / steps;
}
