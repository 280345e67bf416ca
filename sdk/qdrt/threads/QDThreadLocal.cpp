/*
 * Wraps the POSIX thread-specific data calls, turning their error numbers into the runtime's
 * result codes.
 */
#include "qdrt/threads/QDThreadLocal.h"

#include <cerrno>

QDResultCode QDThreadLocal::createKey(pthread_key_t* key, Destructor destructor) {
    switch (pthread_key_create(key, destructor)) {
        case 0:
            return QDError::eNoError;
        // Only ENOMEM is told apart; EAGAIN, when the process has no keys left, falls to
        // eSomeError with any other failure.
        case ENOMEM:
            return QDError::eNoMemory;
        default:
            return QDError::eSomeError;
    }
}

QDResultCode QDThreadLocal::deleteKey(pthread_key_t key) {
    return pthread_key_delete(key) == 0 ? QDError::eNoError : QDError::eSomeError;
}

QDResultCode QDThreadLocal::setValue(pthread_key_t key, void* value) {
    switch (pthread_setspecific(key, value)) {
        case 0:
            return QDError::eNoError;
        // EINVAL is what pthread_setspecific answers for a key that is not valid, so it reads as
        // eNotFound.
        case EINVAL:
            return QDError::eNotFound;
        case ENOMEM:
            return QDError::eNoMemory;
        default:
            return QDError::eSomeError;
    }
}

QDResultCode QDThreadLocal::getValue(pthread_key_t key, void** value) {
    *value = pthread_getspecific(key);
    // A stored null cannot be told from no value, so both answer eNotInitialized.
    return *value != nullptr ? QDError::eNoError : QDError::eNotInitialized;
}

QDResultCode QDThreadLocal::takeValue(pthread_key_t key, void** value) {
    QDResultCode code = getValue(key, value);
    if (code != QDError::eNoError) {
        return code;
    }
    // Clearing with null also means the key's destructor will not run on the taken value when the
    // thread ends.
    return setValue(key, nullptr);
}
