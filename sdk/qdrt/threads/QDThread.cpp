#include "qdrt/threads/QDThread.h"

#include "platform/threads/ThreadId.h"

QDResult QDThread::getCurrentThreadHandle(pthread_t* handle) {
    *handle = pthread_self();
    return QDResult(QDError::eNoError);
}

uint64_t QDThread::getThreadId(pthread_t handle) {
    return platform::threads::threadIdOf(handle);
}

bool QDThread::equal(pthread_t first, pthread_t second) {
    return pthread_equal(first, second) != 0;
}

bool QDThread::notEqual(pthread_t first, pthread_t second) {
    return !equal(first, second);
}
