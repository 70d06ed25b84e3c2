#pragma once

#include "ConvolverLoader.h"

// Everything an instance does with its convolver that can post to the shared
// loader thread, done under the loader's post lock: handing over a response,
// resetting, and processing while a hand-over is on its way (the convolver posts
// from inside process() when it takes up a new response and again when the
// cross-fade to it ends). Processing in the steady state takes no lock.
//
// It also knows when the loader has built what was handed over. After each
// hand-over it gives a tiny probe convolver, which shares the queue, a marker
// response of a length the probe does not hold yet; the queue runs its posts in
// order, so once the probe holds the marker, the response before it is built.
// From then on the convolver takes it up at its next call (or when a running
// cross-fade ends) and cross-fades to it; the lock is held until that cross-fade
// has certainly ended.
class ResponseHandOver
{
public:
    ResponseHandOver();

    juce::dsp::ConvolutionMessageQueue& getQueue() noexcept { return loader->queue; }

    // Runs after the convolver's own preparation, which builds and takes up
    // whatever was handed over before it; the longest piece is the most the
    // convolver processes in one call.
    void prepare (double sampleRate, int longestPiece);

    using Stereo = juce::dsp::Convolution::Stereo;
    using Trim = juce::dsp::Convolution::Trim;
    using Normalise = juce::dsp::Convolution::Normalise;

    // Hands a response to the convolver.
    void handOver (juce::dsp::Convolution& convolution, juce::AudioBuffer<float>&& response, double sampleRate,
                   Stereo stereo, Trim trim, Normalise normalise);

    // The same, before the first preparation, which takes the response up
    // itself: nothing is on its way afterwards.
    void handOverBeforePreparation (juce::dsp::Convolution& convolution, juce::AudioBuffer<float>&& response,
                                    double sampleRate, Stereo stereo, Trim trim, Normalise normalise);

    void reset (juce::dsp::Convolution& convolution);

    // On the audio thread, inside the caller's TransformScratch::AudioThreadScope,
    // which serves the probe's transforms too.
    void process (juce::dsp::Convolution& convolution, juce::dsp::AudioBlock<float>& block);

    // For offline processing: waits until the last response handed over is
    // built, so that the convolver takes it up in its next call (or, if a
    // cross-fade to an earlier one still runs, when that ends). Returns false
    // when the loader took longer than the timeout.
    bool waitUntilBuilt (int timeoutMilliseconds);

    // A response was handed over and the cross-fade to it may not have ended.
    bool isInFlight() const noexcept { return markerOutstanding || samplesUntilSettled > 0; }

private:
    void postMarker();
    void checkMarker();

    juce::SharedResourcePointer<ConvolverLoader> loader;
    juce::dsp::Convolution probe { loader->queue };

    bool markerOutstanding = false;
    bool handedOverSinceMarker = false;
    int markerLength = 0;
    int probeLength = 0;
    int samplesUntilSettled = 0;
    int settlingSamples = 0;

    JUCE_DECLARE_NON_COPYABLE (ResponseHandOver)
};
