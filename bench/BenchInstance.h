#pragma once

#include "CorvaneAudioProcessor.h"
#include "HostInstance.h"

#include <string>

// A stereo instance driven through the host stand-in, as the benchmarks
// measure it: prepared at a rate and block size, set to a style and run until
// the style's response is built and every ramp has ended.
class BenchInstance
{
public:
    // Prepares at exactly preparedBlockSize; 1024 and above is what the host
    // itself does.
    BenchInstance (double sampleRate, int preparedBlockSize);

    void setPlainValue (const juce::String& id, float plainValue);

    // Sets the style and lo-fi amount, then processes silent blocks of
    // blockSize until the convolver runs the style's response alone (for a
    // response style) and the 50 ms ramps are over. False if the response did
    // not arrive within seconds.
    bool selectAndSettle (int style, float lofiPercent, int blockSize);

    // Processes silent blocks of blockSize until the convolver holds a response
    // of another size than sizeBefore (every style's response has its own
    // length) and its 50 ms crossfade is over. False if none came within seconds.
    bool waitForNewResponse (int sizeBefore, int blockSize);

    int getCurrentResponseSize();

    void process (juce::AudioBuffer<float>& block) { host.process (block); }

    CorvaneAudioProcessor& getProcessor();
    HostInstance& getHost() noexcept { return host; }

private:
    void processSilence (int numSamples, int blockSize);

    HostInstance host;
    double sampleRate;
};

namespace bench
{
    // The style index rows of the style table.
    bool isEqualiserStyle (int style);
    bool isBoothStyle (int style);

    // "equaliser", "booth", "phone" (phone and tablet responses) or "response"
    // (any other response).
    std::string styleKind (int style);

    // CPU time the calling thread has used, in seconds.
    double threadCpuSeconds();

    // Wall-clock seconds from an arbitrary origin.
    double wallSeconds();

    // Processes audio in blocks of blockSize, copied into block first as a
    // host hands over its buffers.
    template <typename Process>
    void processInBlocks (const juce::AudioBuffer<float>& audio, juce::AudioBuffer<float>& block, int blockSize, Process&& process)
    {
        for (int start = 0; start < audio.getNumSamples(); start += blockSize)
        {
            const auto numSamples = juce::jmin (blockSize, audio.getNumSamples() - start);
            block.setSize (audio.getNumChannels(), numSamples, false, false, true);

            for (int c = 0; c < audio.getNumChannels(); ++c)
                block.copyFrom (c, 0, audio, c, start, numSamples);

            process (block);
        }
    }
}
