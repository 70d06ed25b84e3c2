// The blocking-call counter sees the ways a thread can wait, from our code and
// the framework's, and nothing that returns at once.

#include "BlockingCallCounter.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <thread>

#include <semaphore.h>

namespace
{
    using Call = BlockingCallCounter::Call;

    // One parameterised case holds four things: a label that also yields the test name, an action
    // run on the test thread, the call category it concerns, and a flag. The flag says whether the
    // action must raise that category to at least one or leave every count at zero.
    struct Case
    {
        const char* name;
        std::function<void()> action;
        Call expected;
        bool counted;
    };

    // At file scope so that the capture-less lambdas in cases and the later tests can all reach
    // the same objects.
    std::mutex mutex;
    std::shared_mutex sharedMutex;
    std::condition_variable condition;
    juce::CriticalSection criticalSection;
    juce::SpinLock spinLock;
    juce::WaitableEvent event;

    // The first nine cases must be counted. The last four return without waiting; for these
    // expected is never read, since any count at all fails them.
    const Case cases[] {
        { "std::mutex::lock", [] { const std::lock_guard<std::mutex> lock (mutex); }, Call::mutexLock, true },
        { "juce::CriticalSection::enter", [] { const juce::ScopedLock lock (criticalSection); }, Call::mutexLock, true },
        { "std::shared_mutex::lock_shared", [] { const std::shared_lock<std::shared_mutex> lock (sharedMutex); }, Call::rwLock, true },
        { "std::condition_variable::wait_for", []
          {
              std::unique_lock<std::mutex> lock (mutex);
              condition.wait_for (lock, std::chrono::microseconds (10));
          }, Call::conditionWait, true },
        { "juce::WaitableEvent::wait", [] { event.wait (1); }, Call::conditionWait, true },
        { "std::this_thread::sleep_for", [] { std::this_thread::sleep_for (std::chrono::microseconds (10)); }, Call::sleep, true },
        { "juce::Thread::sleep", [] { juce::Thread::sleep (1); }, Call::sleep, true },
        { "std::this_thread::yield", [] { std::this_thread::yield(); }, Call::yield, true },
        { "sem_wait", []
          {
              sem_t semaphore;
              // Initial count 1, so sem_wait takes it at once: the case checks that the call is
              // counted, not that it actually blocks.
              sem_init (&semaphore, 0, 1);
              sem_wait (&semaphore);
              sem_destroy (&semaphore);
          }, Call::semaphoreWait, true },

        { "std::mutex::try_lock", []
          {
              if (mutex.try_lock())
                  mutex.unlock();
          }, Call::mutexLock, false },
        { "juce::SpinLock::enter, uncontended", [] { const juce::SpinLock::ScopedLockType lock (spinLock); }, Call::yield, false },
        { "sem_post and sem_trywait", []
          {
              sem_t semaphore;
              // Starts at zero and is posted once, so sem_trywait finds one unit and takes it
              // without waiting.
              sem_init (&semaphore, 0, 0);
              sem_post (&semaphore);
              sem_trywait (&semaphore);
              sem_destroy (&semaphore);
          }, Call::semaphoreWait, false },
        { "std::condition_variable::notify_all", [] { condition.notify_all(); }, Call::conditionWait, false },
    };

    class BlockingCallCounterCase : public testing::TestWithParam<Case> {};
}

TEST_P (BlockingCallCounterCase, CountsTheCallsThroughWhichAThreadWaitsAndNoOthers)
{
    const auto& param = GetParam();
    // Created just before the action, so only calls the action makes on this thread can count.
    BlockingCallCounter counter;
    param.action();

    if (param.counted)
    {
        EXPECT_GE (counter.getCount (param.expected), 1) << BlockingCallCounter::describe (counter.getCounts());
    }
    else
    {
        EXPECT_EQ (counter.getCount(), 0) << BlockingCallCounter::describe (counter.getCounts());
    }
}

INSTANTIATE_TEST_SUITE_P (Calls, BlockingCallCounterCase, testing::ValuesIn (cases),
                          [] (const testing::TestParamInfo<Case>& paramInfo)
                          {
                              // Test names may hold only letters, digits and underscores, so only
                              // the label's alphanumeric characters are kept: "std::mutex::lock"
                              // becomes "stdmutexlock".
                              std::string name;

                              // Cast to unsigned char because std::isalnum is undefined for
                              // negative values other than EOF.
                              for (auto* c = paramInfo.param.name; *c != 0; ++c)
                                  if (std::isalnum ((unsigned char) *c))
                                      name += *c;

                              return name;
                          });

// A juce::SpinLock that another thread holds makes its caller yield until the
// lock comes free: that wait is what the counter exists to find.
TEST (BlockingCallCounter, CountsAContendedSpinLockAsYields)
{
    std::atomic<bool> held { false };

    std::thread holder ([&]
    {
        const juce::SpinLock::ScopedLockType lock (spinLock);
        held = true;
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    });

    // Waits until the holder really owns the spin lock, so that enter below finds it taken; these
    // yields come before the counter exists and are not counted.
    while (! held.load())
        std::this_thread::yield();

    // Starts after the wait above, so its count covers only the enter below, which keeps spinning
    // while the holder sleeps its 50 ms.
    BlockingCallCounter counter;
    spinLock.enter();
    spinLock.exit();
    // Read before the join, so the join's own waiting cannot add to the count.
    const auto yields = counter.getCount (Call::yield);
    holder.join();

    EXPECT_GT (yields, 0);
}

// Only the calling thread's calls inside the scope count: not those made
// before it, nor those of another thread meanwhile.
TEST (BlockingCallCounter, CountsOnlyTheCallingThreadInsideTheScope)
{
    // A yield made before the counter exists, which must not count.
    std::this_thread::yield();
    BlockingCallCounter counter;
    std::atomic<bool> done { false };

    std::thread other ([&]
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
        }

        std::this_thread::yield();
        juce::Thread::sleep (1);
        done = true;
    });

    // A plain busy loop with no yield or sleep, so this thread makes no waiting call of its own
    // while the other thread locks, yields and sleeps.
    while (! done.load())
    {
    }

    const auto count = counter.getCount();
    other.join();

    EXPECT_EQ (count, 0) << BlockingCallCounter::describe (counter.getCounts());
}

// The wrappers go on to the real functions: under ThreadSanitizer, to its
// interceptors, without which it would take these hand-offs for data races.
TEST (BlockingCallCounter, LocksAndWaitsStillWorkThroughTheWrappers)
{
    constexpr int numIncrements = 10000;
    // Touched only under mutex by both threads; the total reaches 2 * numIncrements only if the
    // locks kept the increments apart.
    int shared = 0;
    bool ready = false;
    int handedOver = 0;

    std::thread other ([&]
    {
        for (int i = 0; i < numIncrements; ++i)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            ++shared;
        }

        const std::lock_guard<std::mutex> lock (mutex);
        handedOver = 42;
        ready = true;
        condition.notify_all();
    });

    for (int i = 0; i < numIncrements; ++i)
    {
        // Critical section first, then mutex. The other thread takes only mutex, so there is a
        // single lock order and the two threads cannot deadlock.
        const juce::ScopedLock lock (criticalSection);
        const std::lock_guard<std::mutex> inner (mutex);
        ++shared;
    }

    {
        std::unique_lock<std::mutex> lock (mutex);

        // Loops on ready because wait_for also returns on timeout or spuriously, and the
        // notification may come before this wait starts.
        while (! ready)
            condition.wait_for (lock, std::chrono::milliseconds (10));
    }

    other.join();

    EXPECT_EQ (shared, 2 * numIncrements);
    EXPECT_EQ (handedOver, 42);
}
