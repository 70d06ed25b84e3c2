#pragma once

#include <array>
#include <cstdint>
#include <string>

// Counts the calls through which the calling thread may wait while an instance
// lives: taking a lock (mutex, read-write lock, spin lock), waiting on a
// condition variable, a semaphore or a barrier, joining a thread, yielding the
// processor and sleeping. Only calls made from code linked into the test
// executable are seen (ours, the framework's, the transform library's), not
// those a shared library makes internally. Scopes nest.
class BlockingCallCounter
{
public:
    enum class Call
    {
        mutexLock, rwLock, spinLock, conditionWait, semaphoreWait, barrierWait, threadJoin, yield, sleep,
        numCalls
    };

    BlockingCallCounter();
    ~BlockingCallCounter();

    BlockingCallCounter (const BlockingCallCounter&) = delete;
    BlockingCallCounter& operator= (const BlockingCallCounter&) = delete;

    std::int64_t getCount() const;
    std::int64_t getCount (Call call) const;

    static const char* getName (Call call);

    using Counts = std::array<std::int64_t, (size_t) Call::numCalls>;

    // The scope's counts so far, by kind.
    Counts getCounts() const;

    // "yield 12, mutex lock 3": the kinds counted, for a failure message.
    static std::string describe (const Counts& counts);

private:
    Counts startCounts;
};
