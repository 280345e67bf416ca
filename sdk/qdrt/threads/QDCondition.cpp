/*
 * Wraps a pthread condition variable set to the monotonic clock, and logs platform failures
 * through QDLogger with a text chosen by error code. When creation fails, initialised_ stays
 * false, and signal, broadcast and wait answer eNotInitialized without calling the platform. wait
 * blocks on the QDMutex's platform mutex, with a deadline from makeDeadline unless the time-out is
 * kWaitForever, and records the caller as the mutex's owner again afterwards.
 */
#include "qdrt/threads/QDCondition.h"

#include <cerrno>

#include "qdrt/log/QDLogger.h"
#include "qdrt/threads/QDMutex.h"
#include "qdrt/threads/QDSync.h"

namespace {

constexpr int64_t kNanosecondsPerSecond = 1000000000;
constexpr int64_t kNanosecondsPerMillisecond = 1000000;

const char* conditionCreationFailureText(int error) {
    switch (error) {
        case EINVAL:
            return "QDCondition::QDCondition() The value specified by attr is invalid.";
        case ENOMEM:
            return "QDCondition::QDCondition() The process cannot allocate enough memory to create another "
                   "condition "
                   "variable.";
        case EAGAIN:
            return "QDCondition::QDCondition() The system temporarily lacks the resources to create another "
                   "condition "
                   "variable.";
        default:
            return "QDCondition::QDCondition() Could not initialize the condition variable.";
    }
}

const char* destructionFailureText(int error) {
    switch (error) {
        case EBUSY:
            return "QDCondition::~QDCondition() The variable cond is locked by another thread.";
        case EINVAL:
            return "QDCondition::~QDCondition() The value specified by cond is invalid.";
        default:
            return "QDCondition::~QDCondition() Could not destroy the condition variable.";
    }
}

// Any nonzero platform code becomes eSomeError; the code itself is not kept.
QDResult resultOfSignal(int error) {
    if (error == 0) {
        return QDError::eNoError;
    }
    return QDError::eSomeError;
}

}  // namespace

QDCondition::QDCondition() : initialised_(true) {
    pthread_condattr_t attributes;
    int error = pthread_condattr_init(&attributes);
    if (error == 0) {
        // Without this clock setting, pthread_cond_timedwait would read the deadline on the
        // realtime clock, while makeDeadline reads the monotonic one.
        error = pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
        if (error == 0) {
            error = pthread_cond_init(&condition_, &attributes);
        }
        // The attributes are destroyed whether or not pthread_cond_init succeeded; a condition
        // already made does not depend on them.
        pthread_condattr_destroy(&attributes);
    }
    if (error != 0) {
        initialised_ = false;
        QDLogger::log(QDLogLevel::eError, nullptr, nullptr, "%s", conditionCreationFailureText(error));
    }
}

QDCondition::~QDCondition() {
    // A condition that was never made must not be passed to pthread_cond_destroy.
    if (!initialised_) {
        return;
    }
    const int error = pthread_cond_destroy(&condition_);
    if (error != 0) {
        QDLogger::log(QDLogLevel::eError, nullptr, nullptr, "%s", destructionFailureText(error));
    }
}

QDResult QDCondition::signal() {
    if (!initialised_) {
        return QDThreadError::eNotInitialized;
    }
    return resultOfSignal(pthread_cond_signal(&condition_));
}

QDResult QDCondition::broadcast() {
    if (!initialised_) {
        return QDThreadError::eNotInitialized;
    }
    return resultOfSignal(pthread_cond_broadcast(&condition_));
}

QDResult QDCondition::wait(QDMutex& mutex, uint32_t timeoutMs) {
    if (!initialised_ || !mutex.initialised_) {
        return QDThreadError::eNotInitialized;
    }
    int error;
    if (timeoutMs == QDSync::kWaitForever) {
        error = pthread_cond_wait(&condition_, mutex.platformMutex());
    } else {
        timespec deadline;
        makeDeadline(timeoutMs, &deadline);
        error = pthread_cond_timedwait(&condition_, mutex.platformMutex(), &deadline);
    }
    // Whoever held the mutex meanwhile has recorded itself; the caller holds it again now.
    mutex.setOwnerToCurrentThread();
    switch (error) {
        case 0:
            return QDError::eNoError;
        case ETIMEDOUT:
            return QDError::eTimeout;
        case EINVAL:
            return QDThreadError::eNotInitialized;
        default:
            return QDError::eSomeError;
    }
}

void QDCondition::makeDeadline(uint32_t timeoutMs, timespec* deadline) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The milliseconds below a second are added to now's nanoseconds, and the carry moves into
    // seconds. For example, now = 5 s 700000000 ns and timeoutMs = 1500 give nanoseconds = 500 *
    // 1000000 + 700000000 = 1200000000. So tv_sec = 5 + 1 + 1 = 7 and tv_nsec = 200000000, kept
    // below one second as pthread_cond_timedwait requires.
    const int64_t nanoseconds =
        static_cast<int64_t>(timeoutMs % 1000) * kNanosecondsPerMillisecond + now.tv_nsec;
    deadline->tv_sec = now.tv_sec + static_cast<time_t>(timeoutMs / 1000) +
                       static_cast<time_t>(nanoseconds / kNanosecondsPerSecond);
    deadline->tv_nsec = static_cast<long>(nanoseconds % kNanosecondsPerSecond);
}
