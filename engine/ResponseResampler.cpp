#include "ResponseResampler.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <complex>

namespace
{
    int nextPowerOfTwoOrder (int size)
    {
        int order = 1;

        while ((1 << order) < size)
            ++order;

        return order;
    }

    // Transforms this many times longer than the response keep the magnitude
    // finely sampled and the cepstrum free of wrap-around.
    constexpr int magnitudeOversize = 8;
    constexpr int cepstrumOversize = 8;

    // The magnitude falls to nothing between these fractions of the lower
    // Nyquist frequency, smoothly, so the new response does not ring there.
    constexpr double taperStart = 0.85;

    // The floor of the log magnitude, as the generator of the responses uses.
    constexpr float magnitudeFloor = 1.0e-7f;

    // The minimum-phase tail runs on a little past the response's own length,
    // over at most this many frames at the old rate, faded out.
    constexpr int extensionFrames = 128;
}

std::vector<float> ResponseResampler::adapt (const float* samples, int length, double fromRate, double toRate)
{
    const auto ratio = toRate / fromRate;
    const auto mainLength = (int) std::ceil ((double) length * ratio);
    const auto extension = juce::jmin (mainLength / 4, (int) std::ceil (extensionFrames * ratio));
    const auto newLength = mainLength + extension;

    // The magnitude at the old rate.
    const auto fromOrder = nextPowerOfTwoOrder (magnitudeOversize * length);
    const auto fromSize = 1 << fromOrder;
    std::vector<float> spectrum ((size_t) (2 * fromSize), 0.0f);
    std::copy (samples, samples + length, spectrum.begin());
    juce::dsp::FFT (fromOrder).performFrequencyOnlyForwardTransform (spectrum.data());

    // The log magnitude at the new rate, read between the old bins.
    const auto toOrder = nextPowerOfTwoOrder (cepstrumOversize * newLength);
    const auto toSize = 1 << toOrder;
    const auto nyquist = 0.5 * juce::jmin (fromRate, toRate);

    using Complex = std::complex<float>;
    std::vector<Complex> a ((size_t) toSize), b ((size_t) toSize);

    for (int k = 0; k <= toSize / 2; ++k)
    {
        const auto frequency = k * toRate / toSize;
        auto magnitude = 0.0f;

        if (frequency < nyquist)
        {
            const auto position = frequency * fromSize / fromRate;
            const auto bin = juce::jmin ((int) position, fromSize / 2 - 1);
            const auto fraction = (float) (position - bin);
            magnitude = spectrum[(size_t) bin] + fraction * (spectrum[(size_t) bin + 1] - spectrum[(size_t) bin]);

            const auto taper = (frequency / nyquist - taperStart) / (1.0 - taperStart);

            if (taper > 0.0)
                magnitude *= (float) (0.5 + 0.5 * std::cos (juce::MathConstants<double>::pi * taper));
        }

        a[(size_t) k] = std::log (juce::jmax (magnitude, magnitudeFloor));

        if (k > 0 && k < toSize / 2)
            a[(size_t) (toSize - k)] = a[(size_t) k];
    }

    // Real cepstrum, folded onto positive quefrencies, back to a spectrum whose
    // exponential is the minimum-phase response.
    const juce::dsp::FFT transform (toOrder);
    transform.perform (a.data(), b.data(), true);

    for (int n = 1; n < toSize / 2; ++n)
        b[(size_t) n] = 2.0f * b[(size_t) n].real();

    for (int n = toSize / 2 + 1; n < toSize; ++n)
        b[(size_t) n] = 0.0f;

    b[0] = b[0].real();
    b[(size_t) toSize / 2] = b[(size_t) toSize / 2].real();

    transform.perform (b.data(), a.data(), false);

    for (auto& value : a)
        value = std::exp (value);

    transform.perform (a.data(), b.data(), true);

    std::vector<float> result ((size_t) newLength);

    for (int n = 0; n < newLength; ++n)
        result[(size_t) n] = b[(size_t) n].real();

    for (int n = 0; n < extension; ++n)
        result[(size_t) (mainLength + n)] *= (float) (0.5 + 0.5 * std::cos (juce::MathConstants<double>::pi * n / extension));

    return result;
}
