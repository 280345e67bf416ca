// A named recursive mutex that records the thread holding it. A thread may lock it again and
// unlocks it as often as it locked it. Waitable: a multi-object wait takes it with tryLock and is
// woken by unlock. A mutex whose platform object could not be made still exists and answers 3000
// (QDThreadError::eNotInitialized) to every operation. Lock, unlock and wait never throw.
#pragma once

#include <pthread.h>

#include <atomic>

#include "qdrt/core/QDNoncopyable.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/threads/QDSync.h"

class QDMutex : public QDSync, private QDNoncopyable {
public:
    // name may be null.
    explicit QDMutex(const char* name);
    ~QDMutex() override;

    // Blocks until held: 2000; 3003 (QDThreadError::eWaitFailed) when the platform reports a
    // deadlock, 2001 for any other failure.
    QDResultCode lock();
    // 1001 (eYes) when taken, 1000 (eNo) when another thread holds it.
    QDResultCode tryLock();
    // 2000, or 2001 when the calling thread does not hold it. Wakes the registered waiters. Forgets
    // the owner even when the caller still holds the mutex recursively.
    QDResultCode unlock();
    // eYes when the calling thread locked it last and has not unlocked it since, else eNo.
    QDResultCode isOwnedByCurrentThread();

    // tryLock as a result.
    QDResult tryAcquire() override;
    // unlock, answering eYes on success.
    QDResult release() override;

private:
    friend class QDCondition;

    pthread_mutex_t* platformMutex() { return &platformHandle_.mutex; }
    // The caller holds the mutex again after a condition wait.
    void setOwnerToCurrentThread();

    bool initialised_;                // true when the platform mutex was made
    std::atomic<pthread_t> owner_{};  // the thread that locked it last; 0 when none. Read by any thread.
};
