#include "qdrt/threads/QDWorkerThread.h"

#include <algorithm>
#include <new>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDResultReport.h"
#include "qdrt/threads/QDEmptyTask.h"
#include "qdrt/threads/QDMutexLock.h"
#include "qdrt/threads/QDSyncList.h"

namespace {

// How long a destroyed worker is given to end before it is cancelled, as QDThread gives itself.
constexpr uint32_t kStopTimeoutMs = 3000;
// How often stopAndWait looks whether the body has ended.
constexpr uint32_t kStopPollMs = 50;

}  // namespace

QDWorkerThread::QDWorkerThread(const char* name, uint32_t unused) : QDThread(name, unused) {}

QDWorkerThread::~QDWorkerThread() {
    if (getState() == kCreated) {
        return;
    }
    if (isRunning().getCode() == QDStatus::eYes) {
        qdReportResultIfError(QDLogLevel::eError, requestStop(), QD_LOCATION);
    }
    // Also after the body has ended: the thread still runs its exit steps, which call into this object,
    // so it must be joined before the base destructor changes the object's type under it.
    const QDResult joined = joinElseTerminate2(kStopTimeoutMs, false, kStopTimeoutMs);
    // Deleted by its own exit hook (onThreadExit), the thread has nothing left to run here and cannot
    // join itself: QDThread's destructor detaches it.
    if (joined.getCode() == QDThreadError::eCantJoinCurrent && getState() == kFinished) {
        return;
    }
    qdReportResultIfError(QDLogLevel::eError, joined, QD_LOCATION);
}

QDResult QDWorkerThread::post(QDTaskPtr task) {
    QDMutexLock guard(_mutex);
    if (isStopRequested() || _bodyEnded) {
        return QD_ERROR_OCCURRED(QDThreadError::eNotRunning);
    }
    _tasks.push_back(std::move(task));
    QD_RETURN_IF_ERROR(_condition.signal());
    return QDError::eNoError;
}

QDResult QDWorkerThread::flush(uint32_t timeoutMs, bool failIfNotStarted) {
    if (failIfNotStarted && getState() == kCreated) {
        return QD_ERROR_RETURNED(QDThreadError::eNotRunning);
    }
    QDEmptyTask* made = new (std::nothrow) QDEmptyTask("QDEmptyTask", 0);
    if (made == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    std::shared_ptr<QDEmptyTask> marker(made);
    QD_RETURN_IF_ERROR(post(marker));

    // The marker is tested first: when both have happened, the flush has succeeded.
    QDSyncList waitList;
    QD_RETURN_IF_ERROR(waitList.add(&marker->getDoneEvent(), nullptr));
    QD_RETURN_IF_ERROR(waitList.add(this, nullptr));
    uint32_t index = 0;
    QDResult waited = waitList.wait(timeoutMs, false, &index);
    if (waited._isQDResultError()) {
        return waited;
    }
    if (index == 0 || marker->getDoneEvent().wait(0).getCode() == QDError::eNoError) {
        return QDError::eNoError;
    }
    return QD_ERROR_RETURNED(QDThreadError::eNotRunning);
}

QDResult QDWorkerThread::requestStop() {
    QDMutexLock guard(_mutex);
    QD_RETURN_IF_ERROR(QDThread::requestStop());
    QD_RETURN_IF_ERROR(_condition.signal());
    return QDError::eNoError;
}

size_t QDWorkerThread::getQueueSize() {
    QDMutexLock guard(_mutex);
    return _tasks.size();
}

QDResult QDWorkerThread::peekLast(QDTaskPtr& out) {
    QDMutexLock guard(_mutex);
    if (_tasks.empty()) {
        return QDError::eNotFound;
    }
    out = _tasks.back();
    return QDError::eNoError;
}

QDResult QDWorkerThread::waitForTask(int32_t id, uint32_t timeoutMs) {
    QDTaskPtr found;
    {
        QDMutexLock guard(_mutex);
        auto match = std::find_if(_tasks.begin(), _tasks.end(),
                                  [id](const QDTaskPtr& task) { return task->getId() == id; });
        if (match == _tasks.end()) {
            return QDError::eNotFound;
        }
        found = *match;
    }
    return found->getDoneEvent().wait(timeoutMs);
}

QDResult QDWorkerThread::stopAndWait() {
    QD_RETURN_IF_ERROR(requestStop());
    while (isRunning().getCode() == QDStatus::eYes) {
        {
            QDMutexLock guard(_mutex);
            (void)_condition.signal();
        }
        (void)sleep(kStopPollMs);
    }
    return QDError::eNoError;
}

QDResult QDWorkerThread::run() {
    QDResult result = runTasks();
    QDMutexLock guard(_mutex);
    _bodyEnded = true;
    return result;
}

QDResult QDWorkerThread::runTasks() {
    for (;;) {
        QDTaskPtr task;
        {
            QDMutexLock guard(_mutex);
            while (!isStopRequested() && _tasks.empty()) {
                // A condition that cannot be waited on would leave this loop spinning.
                QD_RETURN_IF_ERROR(_condition.wait(_mutex, kWaitForever));
            }
            if (isStopRequested()) {
                return QDError::eNoError;
            }
            task = _tasks.front();
        }
        uint32_t action = QDTask::kGoOn;
        QDResult result = QDTask::execute(task.get(), this, &action);
        {
            QDMutexLock guard(_mutex);
            _tasks.pop_front();
        }
        task.reset();
        if (action == QDTask::kEndWithSuccess) {
            return QDError::eNoError;
        }
        if (action == QDTask::kEndWithTaskResult) {
            return result;
        }
    }
}
