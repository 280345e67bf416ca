/*
 * Gives waitable objects a name and a list of waiters to wake, and implements waits on one or
 * several of them. A signaller calls beginNotify, changes its state, then calls signalWaiters and
 * endNotify (or notifyWaiters all at once), so each registered waiter sees its generation move. A
 * wait for any registers one waiter on every object, polls each object with tryAcquire, and sleeps
 * on that waiter between passes. A wait for all takes objects in array order, gives back what a
 * pass took when one refuses, and sleeps registered on the refusing object only. Both fix one
 * deadline at the start, so retries never stretch the time-out.
 */
#include "qdrt/threads/QDSync.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/threads/CWaiterCondition.h"
#include "qdrt/threads/QDCondition.h"
#include "qdrt/threads/QDPosixLock.h"

namespace {

// Keeps a waiter registered on objects for one scope, also when a cancellation unwinds through it,
// so no object is left pointing at a waiter that is gone.
class WaiterRegistration {
public:
    WaiterRegistration(IWaiterCondition* waiter, QDSync** objects, uint32_t count)
        : waiter_(waiter), objects_(objects), count_(count) {
        QDSync::addWaiterToAll(waiter_, objects_, count_);
    }
    ~WaiterRegistration() { QDSync::removeWaiterFromAll(waiter_, objects_, count_); }

    WaiterRegistration(const WaiterRegistration&) = delete;
    WaiterRegistration& operator=(const WaiterRegistration&) = delete;

private:
    IWaiterCondition* waiter_;
    QDSync** objects_;
    uint32_t count_;
};

// Sleeps on the waiter until it has been signalled since `seen`, or until the deadline.
QDResult sleepOnWaiter(CWaiterCondition& waiter, uint64_t seen, uint32_t timeoutMs,
                       const timespec& deadline) {
    // kWaitForever sleeps with no deadline; any other time-out uses the absolute deadline the
    // caller computed once, so a sleep that is cut short and retried still ends at the same
    // moment.
    const int error =
        timeoutMs == QDSync::kWaitForever ? waiter.wait(seen) : waiter.timedWait(seen, deadline);
    switch (error) {
        case 0:
            return QDError::eNoError;
        case ETIMEDOUT:
            return QDError::eTimeout;
        // The waiter answers errno-style codes: EINVAL reads as a waiter not initialised, and any
        // other nonzero code becomes eSomeError.
        case EINVAL:
            return QDThreadError::eNotInitialized;
        default:
            return QDError::eSomeError;
    }
}

}  // namespace

QDSync::QDSync() : name_(nullptr) {
    // Zero-filled so that a derived thread reads all zeros as no platform thread.
    std::memset(&platformHandle_, 0, sizeof(platformHandle_));
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // The lock is recursive, so signalWaiters can take it again while beginNotify still holds it.
    const int error = pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    if (error != 0) {
        // A failed settype is only logged; the mutex is still initialised with these attributes.
        QDLogger::log(QDLogLevel::eError, nullptr, nullptr,
                      "QDSync::QDSync() Cannot set mutex attributes. (%d)", error);
    }
    pthread_mutex_init(&waiterListLock_, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

QDSync::~QDSync() {
    pthread_mutex_destroy(&waiterListLock_);
    delete[] name_;
}

void QDSync::setName(const QDString& name) {
    setNameText(name.c_str(), name.getLength());
}

QDString QDSync::getName() const {
    QDPosixLock guard(&waiterListLock_);
    return QDString(name_);
}

size_t QDSync::copyName(char* out, size_t room) const {
    QDPosixLock guard(&waiterListLock_);
    if (name_ == nullptr) {
        return 0;
    }
    // strnlen stops at room, so a long name is cut: with the name "alpha" and room 3, "alp" is
    // copied and 3 is answered. out gets no terminator, and a null name answers 0.
    const size_t length = strnlen(name_, room);
    std::memcpy(out, name_, length);
    return length;
}

void QDSync::addWaiter(IWaiterCondition* waiter) {
    QDPosixLock guard(&waiterListLock_);
    waiters_.push_back(waiter);
}

void QDSync::removeWaiter(IWaiterCondition* waiter) {
    QDPosixLock guard(&waiterListLock_);
    // Erase-remove drops every entry equal to waiter, so a waiter registered several times (the
    // same object listed twice in one wait) leaves with a single call.
    waiters_.erase(std::remove(waiters_.begin(), waiters_.end(), waiter), waiters_.end());
}

void QDSync::addWaiterToAll(IWaiterCondition* waiter, QDSync** objects, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        objects[i]->addWaiter(waiter);
    }
}

void QDSync::removeWaiterFromAll(IWaiterCondition* waiter, QDSync** objects, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        objects[i]->removeWaiter(waiter);
    }
}

void QDSync::notifyWaiters() {
    beginNotify();
    signalWaiters();
    endNotify();
}

void QDSync::beginNotify() {
    // The list lock stays held after return until endNotify, so no waiter can register or
    // unregister between the three steps.
    pthread_mutex_lock(&waiterListLock_);
    for (IWaiterCondition* waiter : waiters_) {
        waiter->lock();
    }
}

void QDSync::signalWaiters() {
    // Relocking is allowed because the mutex is recursive: inside beginNotify/endNotify it only
    // raises the lock count, and called alone it guards the list itself.
    QDPosixLock guard(&waiterListLock_);
    for (IWaiterCondition* waiter : waiters_) {
        waiter->signal();
    }
}

void QDSync::endNotify() {
    // No new guard is taken here because the list lock from beginNotify is still held; the waiters
    // are unlocked before that lock is released.
    for (IWaiterCondition* waiter : waiters_) {
        waiter->unlock();
    }
    pthread_mutex_unlock(&waiterListLock_);
}

QDResult QDSync::waitMultiple(QDSync** objects, int32_t count, uint32_t timeoutMs, bool waitAll,
                              uint32_t* index) {
    // count is signed, so 0, negatives and anything above 63 are refused before any object is
    // touched. Null entries are refused in a second pass, so no waiter is registered anywhere.
    if (objects == nullptr || count < 1 || count > kMaxWaitObjects) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    for (int32_t i = 0; i < count; ++i) {
        if (objects[i] == nullptr) {
            return QD_ERROR_RETURNED(QDError::eNullPointer);
        }
    }
    return waitAll ? waitForAll(objects, count, timeoutMs, index)
                   : waitForAny(objects, count, timeoutMs, index);
}

QDResult QDSync::waitSingle(QDSync* object, uint32_t timeoutMs) {
    if (object == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNullPointer);
    }
    return waitMultiple(&object, 1, timeoutMs, false, nullptr);
}

void QDSync::lockWaiterList() {
    pthread_mutex_lock(&waiterListLock_);
}

void QDSync::unlockWaiterList() {
    pthread_mutex_unlock(&waiterListLock_);
}

void QDSync::setNameText(const char* text, size_t length) {
    // Allocates length+1 bytes so the NUL at text[length] is copied too. With nothrow, a failed
    // allocation leaves copy null and the name becomes empty instead of throwing.
    char* copy = new (std::nothrow) char[length + 1];
    if (copy != nullptr) {
        std::memcpy(copy, text, length + 1);
    }
    char* old;
    {
        // Only the pointer swap happens under the lock; the old buffer is freed afterwards, when
        // no reader can reach it.
        QDPosixLock guard(&waiterListLock_);
        old = name_;
        name_ = copy;
    }
    delete[] old;
}

QDResult QDSync::waitForAny(QDSync** objects, int32_t count, uint32_t timeoutMs, uint32_t* index) {
    // Computed once, before the loop, so every wake-up and retry shares one absolute deadline; for
    // kWaitForever it stays zero and is never used.
    timespec deadline{};
    if (timeoutMs != kWaitForever) {
        QDCondition::makeDeadline(timeoutMs, &deadline);
    }
    CWaiterCondition waiter;
    // Registered before the first test, so a signal that arrives between a failed tryAcquire and
    // the sleep advances the generation and is not lost.
    WaiterRegistration registration(&waiter, objects, static_cast<uint32_t>(count));
    for (;;) {
        // Any signal after this reading makes the sleep below return at once.
        const uint64_t seen = waiter.getGeneration();
        for (int32_t i = 0; i < count; ++i) {
            // Array order decides: with objects 0 and 2 both available, only 0 is taken, *index is
            // 0, and the later objects are not touched.
            QDResult taken = objects[i]->tryAcquire();
            if (taken.getCode() == QDStatus::eYes) {
                if (index != nullptr) {
                    *index = static_cast<uint32_t>(i);
                }
                return QDError::eNoError;
            }
            if (taken.getCode() != QDStatus::eNo) {
                return taken;
            }
        }
        // A time-out of 0 makes a single pass; the registration is removed on the way out.
        if (timeoutMs == 0) {
            return QDError::eTimeout;
        }
        QDResult slept = sleepOnWaiter(waiter, seen, timeoutMs, deadline);
        if (slept.getCode() != QDError::eNoError) {
            return slept;
        }
    }
}

QDResult QDSync::waitForAll(QDSync** objects, int32_t count, uint32_t timeoutMs, uint32_t* index) {
    timespec deadline{};
    if (timeoutMs != kWaitForever) {
        QDCondition::makeDeadline(timeoutMs, &deadline);
    }
    for (;;) {
        int32_t taken = 0;
        QDResult refused;
        // Stops at the first object that does not answer eYes, and taken counts the objects held.
        // With three objects where the third refuses, taken is 2, objects 0 and 1 are released,
        // and objects[2] becomes the blocker.
        for (; taken < count; ++taken) {
            refused = objects[taken]->tryAcquire();
            if (refused.getCode() != QDStatus::eYes) {
                break;
            }
        }
        if (taken == count) {
            if (index != nullptr) {
                *index = 0;
            }
            return QDError::eNoError;
        }
        // Nothing is held while waiting: what this pass took goes back.
        for (int32_t i = 0; i < taken; ++i) {
            (void)objects[i]->release();
        }
        // The release comes first, so even an error from the refusing object leaves nothing held.
        if (refused.getCode() != QDStatus::eNo) {
            return refused;
        }
        if (timeoutMs == 0) {
            return QDError::eTimeout;
        }

        // Wait until the object that refused could be taken, then try them all again.
        QDSync* blocker = objects[taken];
        CWaiterCondition waiter;
        // This waiter lives only for this iteration and is registered on the blocker alone.
        WaiterRegistration registration(&waiter, &blocker, 1);
        const uint64_t seen = waiter.getGeneration();
        // Retried after registering and reading the generation because the blocker may have become
        // free before the registration, a change that sent this waiter no signal.
        QDResult retried = blocker->tryAcquire();
        // The blocker is free now, so it goes straight back and a full pass starts again, since
        // earlier objects may have been taken in the meantime.
        if (retried.getCode() == QDStatus::eYes) {
            (void)blocker->release();
            continue;
        }
        if (retried.getCode() != QDStatus::eNo) {
            return retried;
        }
        QDResult slept = sleepOnWaiter(waiter, seen, timeoutMs, deadline);
        if (slept.getCode() != QDError::eNoError) {
            return slept;
        }
    }
}
