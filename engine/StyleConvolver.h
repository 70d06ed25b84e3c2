#pragma once

#include "ResponseKey.h"

#include <juce_dsp/juce_dsp.h>

#include <memory>

// One of the framework's convolvers, prepared with one response by the loader
// worker and then handed to an audio thread. Preparation builds the response
// in place, so the audio thread finds it built: it never calls anything that
// posts to the loader queue (no reset, no new response), and its process()
// then takes no lock and posts nothing.
class StyleConvolver
{
public:
    struct Settings
    {
        double sampleRate = 44100.0;
        int pieceSize = 256;
        int numChannels = 2;
    };

    // The head partition of the framework's non-uniform convolver: responses
    // longer than this run their remainder in larger partitions.
    static constexpr int headSize = 2048;

    // On the worker: a convolver holding the response (moved in) at its rate,
    // prepared for the rate, piece size and channels given. Nothing else may
    // post to the queue meanwhile.
    static std::unique_ptr<StyleConvolver> build (juce::dsp::ConvolutionMessageQueue& queue,
                                                  const ResponseKey& key,
                                                  const Settings& settings,
                                                  juce::AudioBuffer<float>&& response,
                                                  double responseRate);

    // On the worker: back to silence in its history, the response kept.
    void clear();

    // On the audio thread; at most getPieceSize() samples, one or two channels.
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept { convolution.process (context); }
    void process (const juce::dsp::ProcessContextNonReplacing<float>& context) noexcept { convolution.process (context); }

    const ResponseKey& getKey() const noexcept { return key; }
    int getPieceSize() const noexcept { return pieceSize; }
    int getResponseSize() const { return convolution.getCurrentIRSize(); }

    // What the convolver was handed: channels, frames and their rate.
    int getHandedChannels() const noexcept { return handedChannels; }
    int getHandedFrames() const noexcept { return handedFrames; }
    double getHandedRate() const noexcept { return handedRate; }

    StyleConvolver (juce::dsp::ConvolutionMessageQueue& queue, const ResponseKey& key, int pieceSize);

private:
    juce::dsp::Convolution convolution;
    ResponseKey key;
    int pieceSize;
    int handedChannels = 0;
    int handedFrames = 0;
    double handedRate = 0.0;

    JUCE_DECLARE_NON_COPYABLE (StyleConvolver)
};
