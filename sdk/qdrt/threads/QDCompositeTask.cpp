/*
 * Runs queued sub-tasks one at a time on the running thread. add appends under the mutex until
 * takeNext has found the queue empty and set _finished, after which add refuses. run pulls each
 * task through takeNext and executes it.
 */
#include "qdrt/threads/QDCompositeTask.h"

#include <utility>

#include "qdrt/threads/QDMutexLock.h"
#include "qdrt/threads/QDThread.h"

QDCompositeTask::QDCompositeTask() : QDTask("CompositeTask", 0), _mutex("CCompositeTask::_mutex") {}

QDCompositeTask::~QDCompositeTask() = default;

bool QDCompositeTask::add(QDTaskPtr task) {
    QDMutexLock guard(_mutex);
    if (_finished) {
        return false;
    }
    _tasks.push_back(std::move(task));
    return true;
}

bool QDCompositeTask::takeNext(QDTaskPtr& out) {
    QDMutexLock guard(_mutex);
    if (_tasks.empty()) {
        _finished = true;
        return false;
    }
    out = std::move(_tasks.front());
    _tasks.pop_front();
    return true;
}

QDResult QDCompositeTask::run(QDThread* thread) {
    QDResult result(QDError::eNoError);
    QDTaskPtr next;
    // takeNext removes a task before the stop check, so the task taken when a stop is seen is
    // dropped unrun.
    while (takeNext(next)) {
        if (thread->isStopRequested()) {
            break;
        }
        uint32_t ignored = kGoOn;
        // result is overwritten each round, so run answers the last executed sub-task's result;
        // run never reads ignored.
        result = execute(next.get(), thread, &ignored);
        next.reset();
    }
    return result;
}
