// Scoped hold of a plain POSIX mutex, for the runtime's own internal locks. Unlocks also when a
// thread cancellation unwinds through its scope.
#pragma once

#include <pthread.h>

class QDPosixLock {
public:
    explicit QDPosixLock(pthread_mutex_t* mutex) : mutex_(mutex) { pthread_mutex_lock(mutex_); }
    ~QDPosixLock() { pthread_mutex_unlock(mutex_); }

    QDPosixLock(const QDPosixLock&) = delete;
    QDPosixLock& operator=(const QDPosixLock&) = delete;

private:
    pthread_mutex_t* mutex_;  // not owned; outlives the lock
};
