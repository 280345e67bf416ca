// The waiter of one thread that waits on several objects at once (QDSync::waitMultiple). It
// counts the signals it has been given; the waiting thread notes the count, tests its objects
// with no lock held, and sleeps only while the count is still the one it noted, so a change
// between its test and its sleep is never missed.
//
// A signaller takes this waiter's mutex only inside signal, never across its whole notification:
// a signaller thus never holds two waiters' locks at once, and never holds one while it waits
// for a lock of the waiting thread or of another signaller. Owned by the waiting thread, on its
// stack; the objects it is registered on only point at it.
#pragma once

#include <pthread.h>
#include <time.h>

#include <cstdint>

#include "qdrt/threads/IWaiterCondition.h"

class CWaiterCondition : public IWaiterCondition {
public:
    CWaiterCondition();
    ~CWaiterCondition() override;

    // Nothing: signal locks for itself (see above).
    void lock() override {}
    void unlock() override {}
    // Counts one more signal and wakes the waiting thread.
    void signal() override;

    // The signals given so far; the value to hand to wait or timedWait after the next test.
    uint64_t getGeneration();
    // Sleeps until the count differs from `seen`: 0, or the platform's error (EINVAL when the
    // waiter could not be made).
    int wait(uint64_t seen);
    // As wait, until the absolute deadline on the monotonic clock (QDCondition::makeDeadline):
    // ETIMEDOUT once it has passed.
    int timedWait(uint64_t seen, const timespec& deadline);

private:
    int sleepWhileUnchanged(uint64_t seen, const timespec* deadline);

    int createResult_;          // 0 when mutex_ and condition_ were made, else the platform error
    pthread_mutex_t mutex_;     // guards generation_
    pthread_cond_t condition_;  // on the monotonic clock
    uint64_t generation_ = 0;   // signals given since construction
};
