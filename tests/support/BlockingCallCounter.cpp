/*
 * Counts, per thread and by kind, the calls through which a thread may wait, while at least one
 * BlockingCallCounter lives on that thread. Each wrapper adds one to a thread-local tally for its
 * kind and then forwards to the real function. A counter copies the tally when it is built and
 * reports the difference from that copy. Nested scopes share the one tally, so an outer scope's
 * counts include every inner scope's calls. getCount, describe and the total are all built on
 * getCounts.
 */
#include "BlockingCallCounter.h"

#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <time.h>
#include <unistd.h>

namespace
{
    // One slot per Call kind, indexed by its enum value. It is never reset, so each scope reads a
    // difference from its own starting copy rather than an absolute count.
    thread_local BlockingCallCounter::Counts callsOnThisThread {};
    // The number of counters alive on this thread. Both the constructor and the destructor change
    // it through the thread_local, so an instance must be destroyed on the thread that built it.
    thread_local int activeCounters = 0;

    void count (BlockingCallCounter::Call call) noexcept
    {
        // Calls made while no counter lives are not tallied, so code outside any scope adds
        // nothing to a later scope's counts.
        if (activeCounters > 0)
            ++callsOnThisThread[(size_t) call];
    }

    using Call = BlockingCallCounter::Call;
}

// The test executables are linked with --wrap for each function below, so that
// a call from any code linked into them comes here first and then goes on to
// the real function (under ThreadSanitizer, to its interceptor, which is what
// the symbol resolves to there).
//
// Try-locks (pthread_mutex_trylock, pthread_spin_trylock, sem_trywait, and so
// juce::SpinLock::tryEnter and std::mutex::try_lock) and posts (sem_post,
// pthread_cond_signal) return at once whatever other threads do, so they are
// not counted. A lock is counted whether or not it was contended: the same
// call waits whenever another thread holds the lock. juce::SpinLock spins a
// few times and then yields, so its contended acquisitions show as yields.
extern "C"
{
    // Under the linker's --wrap, these names resolve to the original functions that the wrappers
    // below forward to.
    int __real_pthread_mutex_lock (pthread_mutex_t*);
    int __real_pthread_mutex_timedlock (pthread_mutex_t*, const timespec*);
    int __real_pthread_mutex_clocklock (pthread_mutex_t*, clockid_t, const timespec*);
    int __real_pthread_rwlock_rdlock (pthread_rwlock_t*);
    int __real_pthread_rwlock_wrlock (pthread_rwlock_t*);
    int __real_pthread_rwlock_timedrdlock (pthread_rwlock_t*, const timespec*);
    int __real_pthread_rwlock_timedwrlock (pthread_rwlock_t*, const timespec*);
    int __real_pthread_rwlock_clockrdlock (pthread_rwlock_t*, clockid_t, const timespec*);
    int __real_pthread_rwlock_clockwrlock (pthread_rwlock_t*, clockid_t, const timespec*);
    int __real_pthread_spin_lock (pthread_spinlock_t*);
    int __real_pthread_cond_wait (pthread_cond_t*, pthread_mutex_t*);
    int __real_pthread_cond_timedwait (pthread_cond_t*, pthread_mutex_t*, const timespec*);
    int __real_pthread_cond_clockwait (pthread_cond_t*, pthread_mutex_t*, clockid_t, const timespec*);
    int __real_pthread_barrier_wait (pthread_barrier_t*);
    int __real_pthread_join (pthread_t, void**);
    int __real_sem_wait (sem_t*);
    int __real_sem_timedwait (sem_t*, const timespec*);
    int __real_sem_clockwait (sem_t*, clockid_t, const timespec*);
    int __real_sched_yield();
    int __real_nanosleep (const timespec*, timespec*);
    int __real_clock_nanosleep (clockid_t, int, const timespec*, timespec*);
    int __real_usleep (useconds_t);
    unsigned int __real_sleep (unsigned int);

    // The count is taken before the call, so a call is counted even if it fails or times out. The
    // timed and clock-based variants count under the same kind as the plain call.
    int __wrap_pthread_mutex_lock (pthread_mutex_t* m) { count (Call::mutexLock); return __real_pthread_mutex_lock (m); }
    int __wrap_pthread_mutex_timedlock (pthread_mutex_t* m, const timespec* t) { count (Call::mutexLock); return __real_pthread_mutex_timedlock (m, t); }
    int __wrap_pthread_mutex_clocklock (pthread_mutex_t* m, clockid_t c, const timespec* t) { count (Call::mutexLock); return __real_pthread_mutex_clocklock (m, c, t); }
    int __wrap_pthread_rwlock_rdlock (pthread_rwlock_t* l) { count (Call::rwLock); return __real_pthread_rwlock_rdlock (l); }
    int __wrap_pthread_rwlock_wrlock (pthread_rwlock_t* l) { count (Call::rwLock); return __real_pthread_rwlock_wrlock (l); }
    int __wrap_pthread_rwlock_timedrdlock (pthread_rwlock_t* l, const timespec* t) { count (Call::rwLock); return __real_pthread_rwlock_timedrdlock (l, t); }
    int __wrap_pthread_rwlock_timedwrlock (pthread_rwlock_t* l, const timespec* t) { count (Call::rwLock); return __real_pthread_rwlock_timedwrlock (l, t); }
    int __wrap_pthread_rwlock_clockrdlock (pthread_rwlock_t* l, clockid_t c, const timespec* t) { count (Call::rwLock); return __real_pthread_rwlock_clockrdlock (l, c, t); }
    int __wrap_pthread_rwlock_clockwrlock (pthread_rwlock_t* l, clockid_t c, const timespec* t) { count (Call::rwLock); return __real_pthread_rwlock_clockwrlock (l, c, t); }
    int __wrap_pthread_spin_lock (pthread_spinlock_t* l) { count (Call::spinLock); return __real_pthread_spin_lock (l); }
    int __wrap_pthread_cond_wait (pthread_cond_t* c, pthread_mutex_t* m) { count (Call::conditionWait); return __real_pthread_cond_wait (c, m); }
    int __wrap_pthread_cond_timedwait (pthread_cond_t* c, pthread_mutex_t* m, const timespec* t) { count (Call::conditionWait); return __real_pthread_cond_timedwait (c, m, t); }
    int __wrap_pthread_cond_clockwait (pthread_cond_t* c, pthread_mutex_t* m, clockid_t k, const timespec* t) { count (Call::conditionWait); return __real_pthread_cond_clockwait (c, m, k, t); }
    int __wrap_pthread_barrier_wait (pthread_barrier_t* b) { count (Call::barrierWait); return __real_pthread_barrier_wait (b); }
    int __wrap_pthread_join (pthread_t t, void** r) { count (Call::threadJoin); return __real_pthread_join (t, r); }
    int __wrap_sem_wait (sem_t* s) { count (Call::semaphoreWait); return __real_sem_wait (s); }
    int __wrap_sem_timedwait (sem_t* s, const timespec* t) { count (Call::semaphoreWait); return __real_sem_timedwait (s, t); }
    int __wrap_sem_clockwait (sem_t* s, clockid_t c, const timespec* t) { count (Call::semaphoreWait); return __real_sem_clockwait (s, c, t); }
    int __wrap_sched_yield() { count (Call::yield); return __real_sched_yield(); }
    int __wrap_nanosleep (const timespec* t, timespec* r) { count (Call::sleep); return __real_nanosleep (t, r); }
    int __wrap_clock_nanosleep (clockid_t c, int f, const timespec* t, timespec* r) { count (Call::sleep); return __real_clock_nanosleep (c, f, t, r); }
    int __wrap_usleep (useconds_t u) { count (Call::sleep); return __real_usleep (u); }
    unsigned int __wrap_sleep (unsigned int s) { count (Call::sleep); return __real_sleep (s); }
}

// The baseline is copied before the counter becomes active. A scope opened inside another starts
// from the outer scope's running counts rather than from zero.
BlockingCallCounter::BlockingCallCounter() : startCounts (callsOnThisThread) { ++activeCounters; }
BlockingCallCounter::~BlockingCallCounter() { --activeCounters; }

BlockingCallCounter::Counts BlockingCallCounter::getCounts() const
{
    // Every slot starts at zero and each one is then overwritten.
    Counts counts {};

    // For example, if mutexLock stood at 5 when this scope began and stands at 8 now, the result
    // for that slot is 3.
    for (size_t i = 0; i < counts.size(); ++i)
        counts[i] = callsOnThisThread[i] - startCounts[i];

    return counts;
}

std::int64_t BlockingCallCounter::getCount (Call call) const
{
    // This builds the whole array and then picks one slot, so call must be a real kind below
    // numCalls.
    return getCounts()[(size_t) call];
}

std::int64_t BlockingCallCounter::getCount() const
{
    // The sum over every kind of call counted in this scope.
    std::int64_t total = 0;

    for (auto n : getCounts())
        total += n;

    return total;
}

const char* BlockingCallCounter::getName (Call call)
{
    // numCalls is the number of kinds rather than a kind itself, so it falls out of the switch to
    // "?".
    switch (call)
    {
        case Call::mutexLock:     return "mutex lock";
        case Call::rwLock:        return "read-write lock";
        case Call::spinLock:      return "spin lock";
        case Call::conditionWait: return "condition wait";
        case Call::semaphoreWait: return "semaphore wait";
        case Call::barrierWait:   return "barrier wait";
        case Call::threadJoin:    return "thread join";
        case Call::yield:         return "yield";
        case Call::sleep:         return "sleep";
        case Call::numCalls:      break;
    }

    return "?";
}

std::string BlockingCallCounter::describe (const Counts& counts)
{
    std::string text;

    for (size_t i = 0; i < counts.size(); ++i)
    {
        // Kinds with a zero count are left out of the text.
        if (counts[i] == 0)
            continue;

        if (! text.empty())
            text += ", ";

        // Entries follow the enum's order. For example, counts of mutexLock 3 and yield 12 give
        // "mutex lock 3, yield 12".
        text += getName ((Call) i) + std::string (" ") + std::to_string (counts[i]);
    }

    // When every count is zero, the text reads "none" rather than being empty.
    return text.empty() ? "none" : text;
}
