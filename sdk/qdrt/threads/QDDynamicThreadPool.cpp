/*
 * A thin owner that forwards post and stop to the shared pool state. The state does the work and
 * may outlive this object.
 */
#include "qdrt/threads/QDDynamicThreadPool.h"

#include <utility>

#include "qdrt/threads/QDDynamicPoolState.h"

QDDynamicThreadPool::QDDynamicThreadPool(const char* name, size_t minThreads, size_t maxThreads,
                                         uint32_t idleSeconds)
    : _state(std::make_shared<QDDynamicPoolState>(name, minThreads, maxThreads, idleSeconds)) {}

QDDynamicThreadPool::~QDDynamicThreadPool() {
    // Skips a second stop when one has already begun. The result is dropped because a destructor
    // cannot return it.
    if (!_state->isStopping()) {
        (void)_state->stop();
    }
}

QDResult QDDynamicThreadPool::post(QDTaskPtr task) {
    return _state->post(std::move(task));
}

QDResult QDDynamicThreadPool::stop() {
    return _state->stop();
}
