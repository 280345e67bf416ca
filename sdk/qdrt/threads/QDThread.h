// Thread identity: the calling thread's POSIX handle, a thread's numeric operating-system id and handle
// equality. Static functions over POSIX threads; none needs a thread object, and all are callable from any
// thread without locking.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "qdrt/core/QDResult.h"

class QDThread {
public:
    // The calling thread's handle into *handle. eNoError.
    static QDResult getCurrentThreadHandle(pthread_t* handle);
    // The operating system's id of the thread behind handle (on Linux the kernel's thread id, as gettid
    // gives it). For a thread other than the caller this needs the C library's lookup; without it the
    // answer is the handle's own value.
    static uint64_t getThreadId(pthread_t handle);
    static bool equal(pthread_t first, pthread_t second);
    static bool notEqual(pthread_t first, pthread_t second);
};
