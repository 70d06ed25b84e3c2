/*
 * Runs the one worker thread that builds convolvers for every open channel. run() sleeps on a
 * semaphore each channel holds, so a post from any channel wakes it. nextChannelWithWork() picks
 * one channel per pass: an urgent one at once, otherwise the next in turn. serve() first takes the
 * newest request and the convolvers handed back, then builds the latest request if it has not been
 * served yet. A build is published only if it still matches the newest request.
 */
#include "ConvolverWorker.h"

#include <algorithm>

ConvolverWorker::ConvolverWorker() : juce::Thread ("Corvane convolver worker")
{
    startThread();
}

ConvolverWorker::~ConvolverWorker()
{
    signalThreadShouldExit();
    // The post wakes a thread blocked in wait() so it sees the exit flag; stopThread (-1) then
    // waits for it with no timeout.
    wakeUp.post();
    stopThread (-1);
}

std::shared_ptr<ConvolverChannel> ConvolverWorker::openChannel()
{
    // The channel gets the worker's semaphore, so each of its posts wakes this thread.
    auto channel = std::make_shared<ConvolverChannel> (wakeUp);

    const std::lock_guard<std::mutex> lock (channelsLock);
    channels.push_back (channel);
    return channel;
}

void ConvolverWorker::run()
{
    while (! threadShouldExit())
    {
        if (auto channel = nextChannelWithWork())
            serve (*channel);
        else
            wakeUp.wait();
    }
}

std::shared_ptr<ConvolverChannel> ConvolverWorker::nextChannelWithWork()
{
    const std::lock_guard<std::mutex> lock (channelsLock);

    // Channels whose instances have let go are dropped here, under the same lock that
    // openChannel() takes.
    channels.erase (std::remove_if (channels.begin(), channels.end(), [] (const auto& c) { return c.expired(); }),
                    channels.end());

    std::shared_ptr<ConvolverChannel> inTurn;
    const auto count = channels.size();

    for (size_t i = 0; i < count; ++i)
    {
        // The scan starts after the channel served last time. For example, with count 3 and
        // nextInTurn 2 it visits 2, 0, 1. nextInTurn may equal count; the modulo wraps it.
        const auto index = (nextInTurn + i) % count;
        auto channel = channels[index].lock();

        if (channel == nullptr || ! channel->hasWork())
            continue;

        // An urgent channel is served ahead of the turn, and nextInTurn is left unchanged.
        if (channel->isUrgent())
            return channel;

        if (inTurn == nullptr)
        {
            inTurn = std::move (channel);
            nextInTurn = index + 1;
        }
    }

    return inTurn;
}

void ConvolverWorker::serve (ConvolverChannel& channel)
{
    channel.beginWork();

    ConvolverChannel::Request newest;

    if (channel.readRequest (newest))
        channel.latest = newest;

    // A convolver handed back to be cleared goes back only if its response is
    // still the one the instance wants.
    ConvolverChannel::Return entry;

    while (channel.popReturn (entry))
    {
        // The worker owns each handed-back convolver here. One that is not published again is
        // destroyed at the end of the iteration, on this thread.
        std::unique_ptr<StyleConvolver> convolver (entry.convolver);

        if (entry.clear && convolver->getKey() == channel.latest.key)
        {
            convolver->clear();
            channel.publish (std::move (convolver));
        }
    }

    // handledSerial makes each request serial get built at most once.
    if (channel.latest.serial != channel.handledSerial)
    {
        const auto request = channel.latest;
        channel.handledSerial = request.serial;

        if (request.build)
        {
            auto convolver = build (channel, request);

            if (convolver == nullptr)
            {
                channel.reportFailure (request.serial);
            }
            else
            {
                // Asked for something else meanwhile: this one is not wanted,
                // and the newer request is served next time round.
                if (channel.readRequest (newest))
                {
                    channel.latest = newest;

                    // A newer request for the same key counts as served by this build, so the next
                    // pass does not build it again.
                    if (newest.key == request.key)
                        channel.handledSerial = newest.serial;
                }

                if (convolver->getKey() == channel.latest.key)
                    channel.publish (std::move (convolver));
            }
        }
    }

    channel.endWork();
}

std::unique_ptr<StyleConvolver> ConvolverWorker::build (ConvolverChannel& channel, const ConvolverChannel::Request& request)
{
    const auto& key = request.key;

    try
    {
        auto levelled = responses.get (key.data, key.size, key.sampleRate);

        // A null result from the cache is reported as a failure by serve().
        if (levelled == nullptr)
            return {};

        // The response carries its style's makeup gain, so that while the
        // instance cross-fades from the previous response to this one, both
        // play at their own level.
        const auto numChannels = levelled->buffer.getNumChannels();
        const auto numSamples = levelled->buffer.getNumSamples();
        juce::AudioBuffer<float> response (numChannels, numSamples);

        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::multiply (response.getWritePointer (c), levelled->buffer.getReadPointer (c),
                                                   key.gain, numSamples);

        auto convolver = StyleConvolver::build (queue, key, request.settings, std::move (response), levelled->sampleRate);
        channel.heldResponse = std::move (levelled);
        return convolver;
    }
    catch (const std::bad_alloc&)
    {
        // A failed allocation counts as a failed build: serve() reports the request's serial.
        return {};
    }
}
