/*
 * Wraps a pthread mutex made recursive, logging through QDLogger when it cannot be made or
 * destroyed, and turning pthread error numbers into library codes. Every successful lock records
 * the calling thread in owner_, and unlock clears it only when the caller is that thread. The
 * destructor and unlock both hold the waiter-list lock, so notifying registered waiters and
 * destroying the platform mutex never overlap. A mutex whose init failed keeps initialised_ false
 * and answers eNotInitialized.
 */
#include "qdrt/threads/QDMutex.h"

#include <cerrno>
#include <cstring>

#include "qdrt/log/QDLogger.h"
#include "qdrt/threads/QDThread.h"

namespace {

// Returns a printf format with one %s for the mutex name, chosen by the error pthread_mutex_init
// returned; any other error gets the general text.
const char* mutexCreationFailureText(int error) {
    switch (error) {
        case ENOMEM:
            return "QDMutex::QDMutex(\"%s\") The process cannot allocate enough memory to create another "
                   "mutex.";
        case EAGAIN:
            return "QDMutex::QDMutex(\"%s\") The temporarily lacks the resources to create another mutex.";
        case EINVAL:
            return "QDMutex::QDMutex(\"%s\") The value specified by attr is invalid.";
        default:
            return "QDMutex::QDMutex(\"%s\") Could not initialize mutex.";
    }
}

// The handle starts zeroed and the lookup's answer is dropped, so a failed lookup yields a zero
// handle.
pthread_t currentThread() {
    pthread_t handle{};
    (void)QDThread::getCurrentThreadHandle(&handle);
    return handle;
}

}  // namespace

QDMutex::QDMutex(const char* name) : initialised_(true) {
    if (name != nullptr) {
        setNameText(name, std::strlen(name));
    }
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // The recursive type is what lets the holding thread lock again; a failure here is only
    // logged, and init below goes on with these attributes.
    const int attributeError = pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    if (attributeError != 0) {
        QDLogger::log(QDLogLevel::eError, nullptr, nullptr,
                      "QDMutex::QDMutex(\"%s\") Cannot set mutex attributes. (%d)", getName().c_str(),
                      attributeError);
    }
    const int error = pthread_mutex_init(platformMutex(), &attributes);
    // The attributes are only needed during init and are destroyed right after it, whether init
    // worked or not.
    pthread_mutexattr_destroy(&attributes);
    if (error != 0) {
        initialised_ = false;
        QDLogger::log(QDLogLevel::eError, nullptr, nullptr, mutexCreationFailureText(error),
                      getName().c_str());
    }
}

QDMutex::~QDMutex() {
    if (!initialised_) {
        return;
    }
    // Destroying under the waiter-list lock keeps it from overlapping an unlock's notification of
    // registered waiters.
    lockWaiterList();
    const int error = pthread_mutex_destroy(platformMutex());
    unlockWaiterList();
    if (error == EBUSY) {
        QDLogger::log(QDLogLevel::eError, nullptr, nullptr, "QDMutex::~QDMutex() Mutex \"%s\" is locked.",
                      getName().c_str());
    } else if (error == EINVAL) {
        QDLogger::log(QDLogLevel::eError, nullptr, nullptr,
                      "QDMutex::~QDMutex() The value specified by mutex \"%s\" is invalid.",
                      getName().c_str());
    } else if (error != 0) {
        QDLogger::log(QDLogLevel::eError, nullptr, nullptr,
                      "QDMutex::~QDMutex() Error %d destroying mutex \"%s\".", error, getName().c_str());
    }
}

QDResultCode QDMutex::lock() {
    if (!initialised_) {
        return QDThreadError::eNotInitialized;
    }
    const int error = pthread_mutex_lock(platformMutex());
    switch (error) {
        case 0:
            owner_.store(currentThread());
            return QDError::eNoError;
        case EINVAL:
            return QDThreadError::eNotInitialized;
        case EDEADLK:
            return QDThreadError::eWaitFailed;
        default:
            return QDError::eSomeError;
    }
}

QDResultCode QDMutex::tryLock() {
    if (!initialised_) {
        return QDThreadError::eNotInitialized;
    }
    const int error = pthread_mutex_trylock(platformMutex());
    switch (error) {
        case 0:
            owner_.store(currentThread());
            return QDStatus::eYes;
        case EBUSY:
            return QDStatus::eNo;
        case EINVAL:
            return QDThreadError::eNotInitialized;
        default:
            return QDError::eSomeError;
    }
}

QDResultCode QDMutex::unlock() {
    if (!initialised_) {
        return QDThreadError::eNotInitialized;
    }
    lockWaiterList();
    // Cleared while still held: after the unlock the next holder may already have recorded itself.
    pthread_t self = currentThread();
    // Succeeds only when owner_ names this thread; on success self still holds this thread's
    // handle, which the failure branch below stores back.
    const bool wasOwner = owner_.compare_exchange_strong(self, pthread_t{});
    const int error = pthread_mutex_unlock(platformMutex());
    if (error == 0) {
        // Most mutexes never take part in a wait on several objects: with no waiter registered
        // there is nobody to lock and signal, and the list's lock is held already.
        if (hasWaiters()) {
            notifyWaiters();
        }
    } else if (wasOwner) {
        // The unlock failed while owner_ named this thread, so the record cleared above is put
        // back.
        owner_.store(self);
    }
    unlockWaiterList();
    return error == 0 ? QDError::eNoError : QDError::eSomeError;
}

QDResultCode QDMutex::isOwnedByCurrentThread() {
    // Compares the last recorded locker with the caller, so after the first of several recursive
    // unlocks this already answers eNo.
    return QDThread::equal(owner_.load(), currentThread()) ? QDStatus::eYes : QDStatus::eNo;
}

QDResult QDMutex::tryAcquire() {
    return tryLock();
}

QDResult QDMutex::release() {
    const QDResultCode code = unlock();
    // Only success becomes eYes; eNotInitialized and eSomeError pass through unchanged.
    return code == QDError::eNoError ? QDStatus::eYes : code;
}

void QDMutex::setOwnerToCurrentThread() {
    owner_.store(currentThread());
}
