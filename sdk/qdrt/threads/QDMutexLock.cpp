/*
 * Counts holds so the destructor unlocks once, and only while count_ is positive; an unlock
 * without a hold is refused before reaching the mutex.
 */
#include "qdrt/threads/QDMutexLock.h"

#include "qdrt/threads/QDMutex.h"

QDMutexLock::QDMutexLock(QDMutex& mutex) : mutex_(&mutex), count_(1) {
    (void)mutex_->lock();
}

QDMutexLock::~QDMutexLock() {
    if (count_ > 0) {
        (void)mutex_->unlock();
    }
}

QDResultCode QDMutexLock::unlock() {
    if (count_ < 1) {
        return QDError::eSomeError;
    }
    const QDResultCode code = mutex_->unlock();
    if (code == QDError::eNoError) {
        --count_;
    }
    return code;
}

QDResultCode QDMutexLock::lock() {
    const QDResultCode code = mutex_->lock();
    // An eWaitAbandoned answer counts as a hold, as success does.
    if (code == QDError::eNoError || code == QDThreadError::eWaitAbandoned) {
        ++count_;
    }
    return code;
}
