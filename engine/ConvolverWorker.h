#pragma once

#include "ConvolverChannel.h"
#include "Semaphore.h"
#include "StyleResponseCache.h"

#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <mutex>
#include <vector>

// The one thread on which every instance in the process gets its convolvers
// built: it levels a style's response for a rate the first time anyone asks,
// builds and prepares a convolver with it, and sends it to the instance through
// the instance's channel; it also clears and frees the convolvers instances
// hand back. It sleeps while there is nothing to do. Instances hold it through
// juce::SharedResourcePointer: it lives while any of them does.
//
// Only this thread posts to the framework's loader queue that all these
// convolvers share, so the queue needs no lock: audio threads never call
// anything of a convolver that posts.
class ConvolverWorker : private juce::Thread
{
public:
    ConvolverWorker();
    ~ConvolverWorker() override;

    // A channel for a new instance, served until the instance lets go of it.
    std::shared_ptr<ConvolverChannel> openChannel();

private:
    void run() override;

    // The next channel with work: one whose instance waits for it first, then
    // the others in turn.
    std::shared_ptr<ConvolverChannel> nextChannelWithWork();
    void serve (ConvolverChannel& channel);
    std::unique_ptr<StyleConvolver> build (ConvolverChannel& channel, const ConvolverChannel::Request& request);

    // Declared first: every convolver refers to it, so it goes last.
    juce::dsp::ConvolutionMessageQueue queue;
    Semaphore wakeUp;

    std::mutex channelsLock;
    std::vector<std::weak_ptr<ConvolverChannel>> channels;
    size_t nextInTurn = 0;

    StyleResponseCache responses;

    JUCE_DECLARE_NON_COPYABLE (ConvolverWorker)
};
