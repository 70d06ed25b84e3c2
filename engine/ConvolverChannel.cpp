#include "ConvolverChannel.h"

ConvolverChannel::ConvolverChannel (Semaphore& wakeUp) : workerWakeUp (wakeUp)
{
}

ConvolverChannel::~ConvolverChannel()
{
    delete arrival.exchange (nullptr);

    Return entry;

    while (popReturn (entry))
        delete entry.convolver;
}

void ConvolverChannel::request (const Request& r, bool isUrgent) noexcept
{
    requests.write (r);
    signalWork (isUrgent);
}

bool ConvolverChannel::giveBack (StyleConvolver* convolver, bool clear) noexcept
{
    if (convolver == nullptr)
        return true;

    {
        // The write is complete when this goes out of scope, before the worker
        // is told.
        const auto writer = returnFifo.write (1);

        if (writer.blockSize1 == 0)
            return false;

        returns[(size_t) writer.startIndex1] = { convolver, clear };
    }

    signalWork (false);
    return true;
}

bool ConvolverChannel::popReturn (Return& entry) noexcept
{
    const auto reader = returnFifo.read (1);

    if (reader.blockSize1 == 0)
        return false;

    entry = returns[(size_t) reader.startIndex1];
    return true;
}

void ConvolverChannel::publish (std::unique_ptr<StyleConvolver> convolver) noexcept
{
    delete arrival.exchange (convolver.release());
}

void ConvolverChannel::beginWork() noexcept
{
    urgent.store (false);
    work.store (false);
}

void ConvolverChannel::signalWork (bool isUrgent) noexcept
{
    if (isUrgent)
        urgent.store (true);

    // The worker looks through every channel before it sleeps again, so one
    // wake-up per stretch of work is enough.
    if (! work.exchange (true))
        workerWakeUp.post();

}
