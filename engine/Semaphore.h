#pragma once

#include <semaphore.h>

// A counting semaphore whose post never blocks (an atomic increment and, when
// a thread sleeps on it, a wake-up), so that an audio thread may signal a
// worker. Waiting is for threads that may wait.
class Semaphore
{
public:
    Semaphore() noexcept;
    ~Semaphore();

    Semaphore (const Semaphore&) = delete;
    Semaphore& operator= (const Semaphore&) = delete;

    void post() noexcept;

    // Sleeps until a post; false when the milliseconds passed first.
    bool wait (int timeoutMilliseconds) noexcept;
    void wait() noexcept;

private:
    sem_t semaphore;
};
