// A condition variable used together with a QDMutex, on the monotonic clock, so that a step of
// the wall clock neither shortens nor lengthens a wait. A condition that could not be made
// answers 3000 (QDThreadError::eNotInitialized). Any thread may signal; waiters hold the mutex.
#pragma once

#include <pthread.h>
#include <time.h>

#include <cstdint>

#include "qdrt/core/QDResult.h"

class QDMutex;

class QDCondition {
public:
    QDCondition();
    ~QDCondition();
    QDCondition(const QDCondition&) = delete;
    QDCondition& operator=(const QDCondition&) = delete;

    // Wakes one waiting thread, or every one: 2000, or 2001 when the platform call fails.
    QDResult signal();
    QDResult broadcast();
    // The caller holds `mutex` (once); the wait gives it up and holds it again before returning.
    // 0xFFFFFFFF waits without a deadline. 2000 when woken (also spuriously), 2024 when the time-out
    // passed, 3000 when the platform refuses the condition or the mutex, 2001 otherwise.
    QDResult wait(QDMutex& mutex, uint32_t timeoutMs);

    // The absolute point on the monotonic clock timeoutMs from now.
    static void makeDeadline(uint32_t timeoutMs, timespec* deadline);

private:
    bool initialised_;  // true when condition_ was made
    pthread_cond_t condition_;
};
