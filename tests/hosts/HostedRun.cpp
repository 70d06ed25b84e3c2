/*
 * Makes the test signals and drives one hosted instance through them. HostedRun looks up the
 * automated parameters once, on construction. process then walks a buffer in blocks of the
 * caller's lengths and splits each block into random sub-blocks. Before each sub-block it
 * randomises those parameters, then processes the sub-block in place and checks every sample
 * against the bound. All randomness comes from the shared Random, so the cuts and values follow
 * from its seed and from every earlier draw on it.
 */
#include "HostedRun.h"
#include "BuiltPluginFixture.h"

#include <cmath>
#include <limits>

const char* getSignalName (TestSignal signal)
{
    switch (signal)
    {
        case TestSignal::silence:   return "silence";
        case TestSignal::denormals: return "denormals";
        case TestSignal::impulses:  return "impulses";
        case TestSignal::sweep:     return "sine sweep";
        case TestSignal::noise:     return "noise";
    }

    return "?";
}

juce::AudioBuffer<float> makeSignal (TestSignal signal, int numSamples, double sampleRate, juce::Random& random)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    buffer.clear();

    const auto sign = [&random] { return random.nextBool() ? 1.0f : -1.0f; };

    for (int c = 0; c < 2; ++c)
    {
        auto* x = buffer.getWritePointer (c);

        switch (signal)
        {
            case TestSignal::silence:
                break;

            case TestSignal::denormals:
                // Each sample is FLT_MIN times a factor in [0, 1) with a random sign, so every
                // nonzero value lies below the smallest normal float.
                for (int n = 0; n < numSamples; ++n)
                    x[n] = sign() * std::numeric_limits<float>::min() * random.nextFloat();
                break;

            case TestSignal::impulses:
                // Alternating full-scale clicks, closer than the responses are long.
                for (int n = c * 7; n < numSamples; n += 997)
                    x[n] = (n / 997) % 2 == 0 ? 1.0f : -1.0f;
                break;

            case TestSignal::sweep:
            {
                // Exponential, from 20 Hz to just below half the rate.
                const auto duration = numSamples / sampleRate;
                // Chosen so that the instantaneous frequency 20·e^(k·t) reaches 0.49 times the
                // rate at the buffer's end, for example 23520 Hz at 48 kHz.
                const auto k = std::log (0.49 * sampleRate / 20.0) / duration;

                for (int n = 0; n < numSamples; ++n)
                {
                    const auto t = n / sampleRate;
                    // The phase is the integral of that frequency, which starts at zero for t = 0.
                    x[n] = (float) std::sin (juce::MathConstants<double>::twoPi * 20.0 * (std::exp (k * t) - 1.0) / k);
                }
                break;
            }

            case TestSignal::noise:
                for (int n = 0; n < numSamples; ++n)
                    x[n] = 2.0f * random.nextFloat() - 1.0f;

                // The uniform values stay below 1 in magnitude; forcing this one sample to ±1
                // makes the peak exactly full scale.
                x[numSamples / 2] = sign();
                break;
        }
    }

    return buffer;
}

const juce::StringArray& automatedParameterNames()
{
    static const juce::StringArray names { "Style", "Strength", "Lo-Fi", "Input", "Mix", "Output" };
    return names;
}

HostedRun::HostedRun (juce::AudioPluginInstance& i, const OutputBound& b, juce::Random& r)
    : instance (i), bound (b), random (r)
{
    // Names the instance lacks are skipped, so fewer than six parameters may be automated.
    for (const auto& name : automatedParameterNames())
        if (auto* parameter = parameterNamed (instance, name))
            parameters.push_back (parameter);
}

void HostedRun::automate()
{
    for (auto* parameter : parameters)
        parameter->setValueNotifyingHost (random.nextFloat());
}

bool HostedRun::process (juce::AudioBuffer<float>& signal, const std::function<int()>& nextBlockSize,
                         double inputPeak, const std::string& what)
{
    const auto limit = bound.forInputPeak (inputPeak);
    const auto length = signal.getNumSamples();

    for (int start = 0; start < length;)
    {
        const auto blockEnd = juce::jmin (length, start + nextBlockSize());
        // Zero to two cuts give one to three sub-blocks.
        const auto numCuts = random.nextInt (3);
        auto subBlockEnd = start;

        for (int cut = 0; cut <= numCuts && start < blockEnd; ++cut, start = subBlockEnd)
        {
            // An inner cut ends somewhere from start + 1 to blockEnd, so each sub-block holds at
            // least one sample and may reach the block's end early; the last cut takes the rest.
            // With 64 samples and two cuts, ends at 20, 50 and 64 give sub-blocks of 20, 30 and 14
            // samples.
            subBlockEnd = cut == numCuts ? blockEnd : start + 1 + random.nextInt (blockEnd - start);
            automate();

            // The view refers to the signal's own channel data from start onwards, so the
            // plug-in's output lands in the signal itself.
            juce::AudioBuffer<float> view (signal.getArrayOfWritePointers(), signal.getNumChannels(), start, subBlockEnd - start);
            instance.processBlock (view, midi);
            ++numSubBlocks;

            for (int c = 0; c < view.getNumChannels(); ++c)
            {
                for (int n = 0; n < view.getNumSamples(); ++n)
                {
                    const auto y = view.getSample (c, n);

                    if (! std::isfinite (y) || std::abs (y) > limit)
                    {
                        ADD_FAILURE() << what << ": output " << y << " beyond " << limit << " in channel " << c
                                      << " at sample " << start + n << " (sub-block of " << view.getNumSamples() << ")";
                        return false;
                    }
                }
            }
        }
    }

    return true;
}
