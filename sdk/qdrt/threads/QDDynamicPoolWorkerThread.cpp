#include "qdrt/threads/QDDynamicPoolWorkerThread.h"

#include <cstdio>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDResultReport.h"
#include "qdrt/threads/QDDynamicPoolState.h"

namespace {

// The worker's names are formatted within this many bytes.
constexpr size_t kWorkerNameSize = 128;

// The worker whose body runs on this thread; null on every other thread.
thread_local const QDDynamicPoolWorkerThread* tCurrentWorker = nullptr;

}  // namespace

QDDynamicPoolWorkerThread::QDDynamicPoolWorkerThread(QDDynamicPoolState* pool, size_t index, bool mayRetire)
    : QDThread("QDDynamicPoolWorkerThread", 3), _index(index), _pool(pool), _mayRetire(mayRetire) {}

bool QDDynamicPoolWorkerThread::isCallingThread() const {
    return tCurrentWorker == this;
}

bool QDDynamicPoolWorkerThread::isAnyWorkerCalling() {
    return tCurrentWorker != nullptr;
}

QDResult QDDynamicPoolWorkerThread::run() {
    tCurrentWorker = this;
    char idleName[kWorkerNameSize];
    std::snprintf(idleName, sizeof(idleName), "%s(%zu)", _pool->name().c_str(), _index);
    setCurrentThreadName(idleName, false);
    while (QDTaskPtr task = _pool->takeTask(this)) {
        char taskName[kWorkerNameSize];
        setCurrentThreadName(task->runningThreadName(idleName, taskName, sizeof(taskName)), false);
        task->_result = task->run(this);
        qdReportResultIfError(QDLogLevel::eError, task->_evDone.set(), QD_LOCATION);
        task.reset();
        setCurrentThreadName(idleName, false);
    }
    return QDError::eNoError;
}

void QDDynamicPoolWorkerThread::holdUntilEnd(std::shared_ptr<QDDynamicPoolState> pool) {
    _heldPool = std::move(pool);
    leaveJoinToExit();
}

void QDDynamicPoolWorkerThread::onThreadExit() {
    const std::shared_ptr<QDDynamicPoolState> last = std::move(_heldPool);
}
