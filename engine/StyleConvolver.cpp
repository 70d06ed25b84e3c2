/*
 * Builds one style's convolver on the loader worker and records what it was handed. build()
 * creates the convolver with a non-uniform head of headSize, prepares it, queues the response, and
 * prepares it again, so the response is installed before the object leaves the worker. clear()
 * empties the convolver's history and keeps the response.
 */
#include "StyleConvolver.h"

// The convolver posts its response work to the shared queue. pieceSize is kept so that callers can
// stay within getPieceSize() samples per process() call.
StyleConvolver::StyleConvolver (juce::dsp::ConvolutionMessageQueue& queue, const ResponseKey& k, int piece)
    : convolution (juce::dsp::Convolution::NonUniform { headSize }, queue), key (k), pieceSize (piece)
{
}

std::unique_ptr<StyleConvolver> StyleConvolver::build (juce::dsp::ConvolutionMessageQueue& queue,
                                                       const ResponseKey& key,
                                                       const Settings& settings,
                                                       juce::AudioBuffer<float>&& response,
                                                       double responseRate)
{
    auto result = std::make_unique<StyleConvolver> (queue, key, settings.pieceSize);
    // The buffer's channels and frames are read here, before it is moved into the convolver,
    // because after the move it no longer holds them.
    result->handedChannels = response.getNumChannels();
    result->handedFrames = response.getNumSamples();
    result->handedRate = responseRate;

    // Both preparations use this one spec, so the block size is the piece size rather than the
    // host's block size.
    const juce::dsp::ProcessSpec convolverSettings { settings.sampleRate, (juce::uint32) settings.pieceSize, (juce::uint32) settings.numChannels };

    // Prepared first, so that the response is built for these settings rather
    // than for the framework's defaults; the second preparation runs the
    // queued response on this thread and installs it.
    result->convolution.prepare (convolverSettings);
    // Trimming and normalising are off, so the buffer's length and level reach the convolver
    // unchanged. Stereo::yes keeps both channels of a two-channel response.
    result->convolution.loadImpulseResponse (std::move (response),
                                             responseRate,
                                             juce::dsp::Convolution::Stereo::yes,
                                             juce::dsp::Convolution::Trim::no,
                                             juce::dsp::Convolution::Normalise::no);
    result->convolution.prepare (convolverSettings);
    return result;
}

void StyleConvolver::clear()
{
    // reset() may post to the loader queue, so clear() stays on the worker, like build().
    convolution.reset();
}
