#include "ResponseHandOver.h"

#include <cmath>

namespace
{
    // At this rate the probe's cross-fade lasts one sample, so it takes up each
    // marker in the one-sample call that finds it built.
    constexpr double probeSampleRate = 20.0;

    // The framework's convolver cross-fades to a new response over 50 ms.
    constexpr double crossFadeSeconds = 0.05;
}

ResponseHandOver::ResponseHandOver() = default;

void ResponseHandOver::prepare (double sampleRate, int longestPiece)
{
    // The convolver's preparation has run every post in the queue, markers
    // included, so nothing is on its way any more; the probe's own preparation
    // takes up its last marker.
    probe.prepare ({ probeSampleRate, 1, 1 });
    probeLength = probe.getCurrentIRSize();

    markerOutstanding = false;
    handedOverSinceMarker = false;
    samplesUntilSettled = 0;

    // A cross-fade still running may have to end before the new response is
    // taken up, in the call after; then its own cross-fade runs.
    const auto crossFade = (int) std::floor (crossFadeSeconds * sampleRate);
    settlingSamples = 2 * crossFade + 2 * longestPiece;
}

void ResponseHandOver::handOver (juce::dsp::Convolution& convolution,
                                 juce::AudioBuffer<float>&& response,
                                 double sampleRate,
                                 juce::dsp::Convolution::Stereo stereo,
                                 juce::dsp::Convolution::Trim trim,
                                 juce::dsp::Convolution::Normalise normalise)
{
    handOverBeforePreparation (convolution, std::move (response), sampleRate, stereo, trim, normalise);

    if (markerOutstanding)
        handedOverSinceMarker = true;
    else
        postMarker();
}

void ResponseHandOver::handOverBeforePreparation (juce::dsp::Convolution& convolution,
                                                  juce::AudioBuffer<float>&& response,
                                                  double sampleRate,
                                                  juce::dsp::Convolution::Stereo stereo,
                                                  juce::dsp::Convolution::Trim trim,
                                                  juce::dsp::Convolution::Normalise normalise)
{
    const juce::SpinLock::ScopedLockType lock (loader->postLock);
    convolution.loadImpulseResponse (std::move (response), sampleRate, stereo, trim, normalise);
}

void ResponseHandOver::reset (juce::dsp::Convolution& convolution)
{
    const juce::SpinLock::ScopedLockType lock (loader->postLock);
    convolution.reset();
}

void ResponseHandOver::process (juce::dsp::Convolution& convolution, juce::dsp::AudioBlock<float>& block)
{
    checkMarker();

    const juce::dsp::ProcessContextReplacing<float> context (block);

    if (! isInFlight())
    {
        convolution.process (context);
        return;
    }

    {
        const juce::SpinLock::ScopedLockType lock (loader->postLock);
        convolution.process (context);
    }

    if (! markerOutstanding)
        samplesUntilSettled = juce::jmax (0, samplesUntilSettled - (int) block.getNumSamples());
}

bool ResponseHandOver::waitUntilBuilt (int timeoutMilliseconds)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

    for (;;)
    {
        checkMarker();

        if (! markerOutstanding)
            return true;

        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;

        juce::Thread::sleep (1);
    }
}

void ResponseHandOver::postMarker()
{
    markerLength = probeLength == 1 ? 2 : 1;

    juce::AudioBuffer<float> marker (1, markerLength);
    juce::FloatVectorOperations::fill (marker.getWritePointer (0), 1.0f, markerLength);

    {
        const juce::SpinLock::ScopedLockType lock (loader->postLock);
        probe.loadImpulseResponse (std::move (marker),
                                   probeSampleRate,
                                   juce::dsp::Convolution::Stereo::no,
                                   juce::dsp::Convolution::Trim::no,
                                   juce::dsp::Convolution::Normalise::no);
    }

    markerOutstanding = true;
    handedOverSinceMarker = false;
}

void ResponseHandOver::checkMarker()
{
    if (! markerOutstanding)
        return;

    {
        float sample = 0.0f;
        float* channels[] { &sample };
        juce::dsp::AudioBlock<float> block (channels, 1, 1);

        const juce::SpinLock::ScopedLockType lock (loader->postLock);
        probe.process (juce::dsp::ProcessContextReplacing<float> (block));
    }

    if (probe.getCurrentIRSize() != markerLength)
        return;

    probeLength = markerLength;
    markerOutstanding = false;

    if (handedOverSinceMarker)
        postMarker();
    else
        samplesUntilSettled = settlingSamples;
}
