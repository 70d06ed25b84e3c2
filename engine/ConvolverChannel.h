#pragma once

#include "LatestValue.h"
#include "Semaphore.h"
#include "StyleConvolver.h"
#include "StyleResponse.h"

#include <array>
#include <atomic>
#include <memory>

// What passes between one instance's audio thread and the loader worker, in
// both directions, without locks: the latest request (the last one wins), the
// convolver the worker has built or cleared for it, and the convolvers the
// audio thread is done with. The audio side never waits on anything here;
// waking the worker is a semaphore post.
class ConvolverChannel
{
public:
    struct Request
    {
        juce::uint32 serial = 0;
        ResponseKey key;
        StyleConvolver::Settings settings;
        // False when the instance holds this response already: nothing to
        // build, but anything older that is still being built is not wanted.
        bool build = false;
    };

    struct Return
    {
        StyleConvolver* convolver = nullptr;
        // Clear its history and send it back if its response is still wanted;
        // otherwise it is freed.
        bool clear = false;
    };

    explicit ConvolverChannel (Semaphore& workerWakeUp);
    ~ConvolverChannel();

    //==============================================================================
    // The instance's side.

    // Urgent requests (an offline block or a preparation waits for them) go
    // before everyone else's.
    void request (const Request& request, bool urgent) noexcept;

    // The convolver the worker last sent, taking ownership; null when none.
    StyleConvolver* takeArrival() noexcept { return arrival.exchange (nullptr); }

    // Hands a convolver to the worker; false, with nothing done, when the
    // queue back is full.
    bool giveBack (StyleConvolver* convolver, bool clear) noexcept;

    // The serial of the last request whose response could not be built.
    juce::uint32 getFailedSerial() const noexcept { return failedSerial.load(); }

    // For a thread that may wait (an offline block, a preparation): sleeps
    // until the worker has next been through this channel's work. False when
    // the milliseconds passed first.
    bool waitForWorker (int timeoutMilliseconds) noexcept { return served.wait (timeoutMilliseconds); }

    //==============================================================================
    // The worker's side.

    bool hasWork() const noexcept { return work.load(); }
    bool isUrgent() const noexcept { return urgent.load(); }

    // Takes the flags down before the work is done, so a request made
    // meanwhile raises them again.
    void beginWork() noexcept;
    void endWork() noexcept { served.post(); }

    bool readRequest (Request& request) noexcept { return requests.read (request); }
    bool popReturn (Return& entry) noexcept;

    // Replaces a convolver the instance has not taken yet, which is freed.
    void publish (std::unique_ptr<StyleConvolver> convolver) noexcept;
    void reportFailure (juce::uint32 serial) noexcept { failedSerial.store (serial); }

    // Only the worker touches these: the newest request it has read, the last
    // one it has dealt with, and the levelled response the instance's latest
    // convolver was built from, which keeps it shared.
    Request latest;
    juce::uint32 handledSerial = 0;
    std::shared_ptr<const StyleResponse> heldResponse;

private:
    void signalWork (bool isUrgent) noexcept;

    static constexpr int returnCapacity = 16;

    Semaphore& workerWakeUp;
    Semaphore served;

    LatestValue<Request> requests;
    std::atomic<StyleConvolver*> arrival { nullptr };

    juce::AbstractFifo returnFifo { returnCapacity };
    std::array<Return, returnCapacity> returns {};

    std::atomic<bool> work { false };
    std::atomic<bool> urgent { false };
    std::atomic<juce::uint32> failedSerial { 0 };

    JUCE_DECLARE_NON_COPYABLE (ConvolverChannel)
};
