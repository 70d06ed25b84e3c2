/*
 * Wraps a POSIX unnamed semaphore that is private to the process and starts at zero; waits that a
 * signal interrupts are retried.
 */
#include "Semaphore.h"

#include <cerrno>
#include <ctime>

Semaphore::Semaphore() noexcept
{
    sem_init (&semaphore, 0, 0);
}

Semaphore::~Semaphore()
{
    sem_destroy (&semaphore);
}

void Semaphore::post() noexcept
{
    sem_post (&semaphore);
}

void Semaphore::wait() noexcept
{
    while (sem_wait (&semaphore) != 0 && errno == EINTR) {}
}

bool Semaphore::wait (int timeoutMilliseconds) noexcept
{
    timespec deadline {};
    clock_gettime (CLOCK_MONOTONIC, &deadline);

    // Adds the timeout to the current monotonic time and carries whole seconds. E.g. 0.9 s past a
    // second plus 250 ms gives one more second and 150 ms.
    const auto nanoseconds = (long long) deadline.tv_nsec + (long long) timeoutMilliseconds * 1000000LL;
    deadline.tv_sec += (time_t) (nanoseconds / 1000000000LL);
    deadline.tv_nsec = (long) (nanoseconds % 1000000000LL);

    for (;;)
    {
        if (sem_clockwait (&semaphore, CLOCK_MONOTONIC, &deadline) == 0)
            return true;

        if (errno != EINTR)
            return false;
    }
}
