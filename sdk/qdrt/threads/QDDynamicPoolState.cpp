#include "qdrt/threads/QDDynamicPoolState.h"

#include <algorithm>
#include <limits>
#include <new>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDResultReport.h"
#include "qdrt/threads/QDDynamicPoolWorkerThread.h"
#include "qdrt/threads/QDMutexLock.h"
#include "qdrt/time/QDDeadline.h"

namespace {

// A retired worker is given this long to end, and then as long again once cancelled.
constexpr uint32_t kRetiredJoinTimeoutMs = 5000;
// Idle workers wake at least this often to look at their idle deadline.
constexpr uint32_t kIdleCheckMs = 1000;

// The idle time as a deadline's time-out: milliseconds, or -1 (never) beyond what 32 signed bits hold.
int32_t idleTimeoutMs(uint32_t idleSeconds) {
    const uint64_t ms = static_cast<uint64_t>(idleSeconds) * 1000;
    return ms > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) ? -1 : static_cast<int32_t>(ms);
}

}  // namespace

QDDynamicPoolState::QDDynamicPoolState(const char* name, size_t minThreads, size_t maxThreads,
                                       uint32_t idleSeconds)
    : _name(name),
      _minThreads(minThreads),
      _maxThreads(maxThreads),
      _idleSeconds(idleSeconds),
      _workers(maxThreads) {
    QDMutexLock guard(_mutex);
    for (size_t slot = 0; slot < _maxThreads && slot < _minThreads; ++slot) {
        startWorker_(slot, false);
    }
}

QDDynamicPoolState::~QDDynamicPoolState() = default;

QDResult QDDynamicPoolState::post(QDTaskPtr task) {
    QDDynamicPoolWorkerThread* woken = nullptr;
    {
        QDMutexLock guard(_mutex);
        if (_stopping) {
            return QDError::eSomeError;
        }
        _tasks.push_back(std::move(task));
        if (_tasks.size() > _idleCount) {
            addWorker_();
        }
        if (!_idle.empty()) {
            woken = _idle.back();
            _idle.pop_back();
        }
    }
    // Woken once the lock is free, so that the worker does not run straight into it. The worker
    // cannot end before this wake has reached it (takeTask), so it is still there.
    if (woken != nullptr) {
        QD_RETURN_IF_ERROR(woken->wake());
    }
    return QDError::eNoError;
}

QDResult QDDynamicPoolState::stop() {
    QDDynamicPoolWorkerThread* calling = nullptr;
    {
        QDMutexLock guard(_mutex);
        _stopping = true;
        for (std::unique_ptr<QDDynamicPoolWorkerThread>& worker : _workers) {
            if (worker) {
                qdReportResultIfError(QDLogLevel::eError, worker->requestStop(), QD_LOCATION);
                if (worker->isCallingThread()) {
                    calling = worker.get();
                }
            }
        }
        for (QDDynamicPoolWorkerThread* idle : _idle) {
            qdReportResultIfError(QDLogLevel::eError, idle->wake(), QD_LOCATION);
        }
        _idle.clear();
    }
    if (calling != nullptr) {
        // Before the others are joined, so that a process ending meanwhile waits for this worker, and
        // through it for them.
        calling->holdUntilEnd(shared_from_this());
    }
    // No slot changes once the pool is stopping, so the workers can be joined without the lock.
    for (std::unique_ptr<QDDynamicPoolWorkerThread>& worker : _workers) {
        if (!worker || worker.get() == calling) {
            continue;
        }
        QDResult joined = worker->join(QDSync::kWaitForever, false);
        if (joined._isQDResultError()) {
            qdReportResultIfError(QDLogLevel::eError, QD_ERROR_OCCURRED(joined),
                                  "Failed joining a worker thread", QD_LOCATION);
        }
    }
    return QDError::eNoError;
}

bool QDDynamicPoolState::isStopping() {
    QDMutexLock guard(_mutex);
    return _stopping;
}

QDTaskPtr QDDynamicPoolState::takeTask(QDDynamicPoolWorkerThread* worker) {
    QDMutexLock guard(_mutex);
    const QDDeadline idle(idleTimeoutMs(_idleSeconds));
    ++_idleCount;
    while (!worker->isStopRequested() && _tasks.empty()) {
        if (worker->mayRetire() && idle.isExpired()) {
            qdReportResultIfError(QDLogLevel::eError, worker->QDThread::requestStop(), QD_LOCATION);
            --_idleCount;
            return nullptr;
        }
        const uint32_t waitMs = worker->mayRetire() ? idle.getRemaining(kIdleCheckMs) : kIdleCheckMs;
        _idle.push_back(worker);
        (void)guard.unlock();
        QDResult waited = worker->waitForWake(waitMs);
        (void)guard.lock();
        if (waited._isQDResultError()) {
            waited = leaveIdle_(worker, waited);
        }
        if (waited._isQDResultError() && waited.getCode() != QDError::eTimeout) {
            // A wake-up that cannot be waited for would leave the worker spinning: it ends.
            qdReportResultIfError(QDLogLevel::eError, waited, QD_LOCATION);
            --_idleCount;
            return nullptr;
        }
    }
    --_idleCount;
    if (worker->isStopRequested()) {
        return nullptr;
    }
    QDTaskPtr task = std::move(_tasks.front());
    _tasks.pop_front();
    return task;
}

void QDDynamicPoolState::addWorker_() {
    for (size_t slot = _minThreads; slot < _maxThreads; ++slot) {
        std::unique_ptr<QDDynamicPoolWorkerThread>& worker = _workers[slot];
        if (!worker) {
            startWorker_(slot, true);
            return;
        }
        if (worker->isStopRequested()) {
            // A worker that retired itself: its thread has ended or is ending.
            qdReportResultIfError(
                QDLogLevel::eError,
                worker->joinElseTerminate2(kRetiredJoinTimeoutMs, true, kRetiredJoinTimeoutMs), QD_LOCATION);
            worker.reset();
            startWorker_(slot, true);
            return;
        }
    }
}

QDResult QDDynamicPoolState::leaveIdle_(QDDynamicPoolWorkerThread* worker, const QDResult& waited) {
    const auto listed = std::find(_idle.begin(), _idle.end(), worker);
    if (listed != _idle.end()) {
        _idle.erase(listed);
        return waited;
    }
    // Its poster wakes it right after letting the lock go, without the lock: taken here, so that
    // the worker never ends, and is never deleted, while that poster may still touch it.
    return worker->waitForWake(QDSync::kWaitForever);
}

void QDDynamicPoolState::startWorker_(size_t slot, bool mayRetire) {
    auto* worker = new (std::nothrow) QDDynamicPoolWorkerThread(this, slot + 1, mayRetire);
    if (worker == nullptr) {
        qdReportAssertionFailure("Can't allocate threads", QD_LOCATION_TEXT);
        return;
    }
    _workers[slot].reset(worker);
    if (worker->start()._isQDResultError()) {
        qdReportAssertionFailure("Can't start thread", QD_LOCATION_TEXT);
    }
}
