/*
 * The waiter is built on a pthread mutex and a condition on the monotonic clock. The constructor
 * keeps the first failing step's error in createResult_. Each method tests that first, so a waiter
 * that could not be made ignores signals, reports generation 0, and fails waits with EINVAL.
 */
#include "qdrt/threads/CWaiterCondition.h"

#include <cerrno>

#include "qdrt/threads/QDPosixLock.h"

CWaiterCondition::CWaiterCondition() {
    createResult_ = pthread_mutex_init(&mutex_, nullptr);
    if (createResult_ != 0) {
        return;
    }
    pthread_condattr_t attributes;
    createResult_ = pthread_condattr_init(&attributes);
    if (createResult_ == 0) {
        // Deadlines are on the monotonic clock, so a change of the wall clock does not move them.
        createResult_ = pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
        if (createResult_ == 0) {
            createResult_ = pthread_cond_init(&condition_, &attributes);
        }
        pthread_condattr_destroy(&attributes);
    }
    // The destructor frees nothing on failure, so a mutex made before a later step failed is freed
    // here.
    if (createResult_ != 0) {
        pthread_mutex_destroy(&mutex_);
    }
}

CWaiterCondition::~CWaiterCondition() {
    if (createResult_ == 0) {
        pthread_cond_destroy(&condition_);
        pthread_mutex_destroy(&mutex_);
    }
}

void CWaiterCondition::signal() {
    if (createResult_ != 0) {
        return;
    }
    QDPosixLock guard(&mutex_);
    // The count is raised under the mutex. A waiter cannot then see the old count and still sleep
    // through this signal.
    ++generation_;
    pthread_cond_signal(&condition_);
}

uint64_t CWaiterCondition::getGeneration() {
    if (createResult_ != 0) {
        return 0;
    }
    QDPosixLock guard(&mutex_);
    return generation_;
}

int CWaiterCondition::wait(uint64_t seen) {
    return sleepWhileUnchanged(seen, nullptr);
}

int CWaiterCondition::timedWait(uint64_t seen, const timespec& deadline) {
    return sleepWhileUnchanged(seen, &deadline);
}

int CWaiterCondition::sleepWhileUnchanged(uint64_t seen, const timespec* deadline) {
    if (createResult_ != 0) {
        return EINVAL;
    }
    // The guard also unlocks when a cancellation unwinds out of the wait, which gives the mutex back.
    QDPosixLock guard(&mutex_);
    // Looping skips wake-ups that did not change the count.
    while (generation_ == seen) {
        const int error = deadline == nullptr ? pthread_cond_wait(&condition_, &mutex_)
                                              : pthread_cond_timedwait(&condition_, &mutex_, deadline);
        if (error != 0) {
            // A signal that came with the time-out still counts.
            return generation_ == seen ? error : 0;
        }
    }
    return 0;
}
