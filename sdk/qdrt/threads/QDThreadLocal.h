// Thread-local slots: one untyped value per thread under a process-wide POSIX key. Static functions; every
// value is the calling thread's own, so nothing here locks. The owner of a key creates it once, before any
// thread uses it, and deletes it only when no thread uses it any more.
#pragma once

#include <pthread.h>

#include "qdrt/core/QDResult.h"

class QDThreadLocal {
public:
    // Called with a thread's non-null value when the thread ends.
    using Destructor = void (*)(void* value);

    // Creates a key, by default without a destructor. eNoError; eNoMemory (2004) when the system is out of
    // memory; eSomeError for any other failure (such as too many keys).
    static QDResultCode createKey(pthread_key_t* key, Destructor destructor = nullptr);
    // Deletes a key without running any destructor. eNoError or eSomeError.
    static QDResultCode deleteKey(pthread_key_t key);
    // Stores the calling thread's value. eNoError; eNotFound (2008) for a key that does not exist;
    // eNoMemory; eSomeError for any other failure.
    static QDResultCode setValue(pthread_key_t key, void* value);
    // The calling thread's value into *value. eNoError, or eNotInitialized (2007) when it is null.
    static QDResultCode getValue(pthread_key_t key, void** value);
    // The calling thread's value into *value, leaving the slot null. eNotInitialized (2007) when it is null;
    // otherwise as setValue.
    static QDResultCode takeValue(pthread_key_t key, void** value);
};
