// Scoped hold of a QDMutex, used throughout the library: locks when made, can release and retake
// the mutex in between, and unlocks once when destroyed if it still holds it. Lock and unlock
// answers are discarded by the constructor and the destructor. Points at the mutex, which must
// outlive it; used by one thread.
#pragma once

#include <cstdint>

#include "qdrt/core/QDResultCode.h"

class QDMutex;

class QDMutexLock {
public:
    // Counts the lock as held whatever the mutex answered.
    explicit QDMutexLock(QDMutex& mutex);
    ~QDMutexLock();
    QDMutexLock(const QDMutexLock&) = delete;
    QDMutexLock& operator=(const QDMutexLock&) = delete;

    // Gives one hold back: 2001 when none is held, else the mutex's answer.
    QDResultCode unlock();
    // Takes one more hold: the mutex's answer.
    QDResultCode lock();

private:
    QDMutex* mutex_;  // not owned
    int64_t count_;   // holds taken through this lock and not given back
};
