/*
 * Runs a pool worker's thread body. It marks the thread-local current worker, names the thread
 * after the pool and its index, then loops on takeTask until it returns null, renaming the thread
 * for each task and setting the task's done event once its result is stored. A counting semaphore
 * carries wake-ups from the pool to the idle worker through wake and waitForWake. holdUntilEnd and
 * onThreadExit keep a shared pool state alive on a worker that stopped its own pool, until that
 * thread ends.
 */
#include "qdrt/threads/QDDynamicPoolWorkerThread.h"

#include <cerrno>
#include <cstdio>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDResultReport.h"
#include "qdrt/threads/QDCondition.h"
#include "qdrt/threads/QDDynamicPoolState.h"
#include "qdrt/threads/QDSync.h"

namespace {

// The worker's names are formatted within this many bytes.
constexpr size_t kWorkerNameSize = 128;

// The worker whose body runs on this thread; null on every other thread.
thread_local const QDDynamicPoolWorkerThread* tCurrentWorker = nullptr;

}  // namespace

QDDynamicPoolWorkerThread::QDDynamicPoolWorkerThread(QDDynamicPoolState* pool, size_t index, bool mayRetire)
    : QDThread("QDDynamicPoolWorkerThread", 3), _index(index), _pool(pool), _mayRetire(mayRetire) {
    // The semaphore starts at zero and is not shared between processes, so the first waitForWake
    // blocks until a wake is posted.
    QD_REQUIRE(sem_init(&_wakeUps, 0, 0) == 0);
}

QDDynamicPoolWorkerThread::~QDDynamicPoolWorkerThread() {
    sem_destroy(&_wakeUps);
}

bool QDDynamicPoolWorkerThread::isCallingThread() const {
    return tCurrentWorker == this;
}

bool QDDynamicPoolWorkerThread::isAnyWorkerCalling() {
    return tCurrentWorker != nullptr;
}

QDResult QDDynamicPoolWorkerThread::run() {
    // This is set before any task runs, so isCallingThread and isAnyWorkerCalling hold for the
    // whole body, task code included.
    tCurrentWorker = this;
    char idleName[kWorkerNameSize];
    std::snprintf(idleName, sizeof(idleName), "%s(%zu)", _pool->name().c_str(), _index);
    setCurrentThreadName(idleName, false);
    while (QDTaskPtr task = _pool->takeTask(this)) {
        char taskName[kWorkerNameSize];
        setCurrentThreadName(task->runningThreadName(idleName, taskName, sizeof(taskName)), false);
        // The result is stored before the done event is set, so a thread woken by the event reads
        // the final result.
        task->_result = task->run(this);
        qdReportResultIfError(QDLogLevel::eError, task->_evDone.set(), QD_LOCATION);
        // The worker's reference is dropped before it goes idle, so a finished task is not kept
        // alive while takeTask waits.
        task.reset();
        setCurrentThreadName(idleName, false);
    }
    return QDError::eNoError;
}

QDResult QDDynamicPoolWorkerThread::wake() {
    if (sem_post(&_wakeUps) != 0) {
        return QD_ERROR_OCCURRED(QDError::eSomeError);
    }
    return QDError::eNoError;
}

QDResult QDDynamicPoolWorkerThread::waitForWake(uint32_t timeoutMs) {
    int waited;
    if (timeoutMs == QDSync::kWaitForever) {
        // Without a limit, a signal does not end the wait.
        while ((waited = sem_wait(&_wakeUps)) != 0 && errno == EINTR) {
        }
    } else {
        timespec deadline;
        QDCondition::makeDeadline(timeoutMs, &deadline);
        // sem_clockwait measures the deadline on CLOCK_MONOTONIC, so changes to the wall clock
        // neither stretch nor cut the wait.
        waited = sem_clockwait(&_wakeUps, CLOCK_MONOTONIC, &deadline);
    }
    if (waited == 0) {
        return QDError::eNoError;
    }
    // errno is still set by the failed wait. The unlimited branch ends only on success or on an
    // error other than EINTR, so EINTR comes here only from the timed wait.
    if (errno == ETIMEDOUT || errno == EINTR) {
        return QDError::eTimeout;
    }
    return QD_ERROR_OCCURRED(QDError::eSomeError);
}

void QDDynamicPoolWorkerThread::holdUntilEnd(std::shared_ptr<QDDynamicPoolState> pool) {
    _heldPool = std::move(pool);
    // The thread cannot join itself, so its join is left to the process's exit.
    leaveJoinToExit();
}

void QDDynamicPoolWorkerThread::onThreadExit() {
    // Moving into a local ends the hold at the closing brace. When this was the last reference,
    // the state is destroyed there.
    const std::shared_ptr<QDDynamicPoolState> last = std::move(_heldPool);
}
