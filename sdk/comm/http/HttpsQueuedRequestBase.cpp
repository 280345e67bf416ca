/*
 * Tracks a queued request's wait for a connection on the scheduler's clock, together with its
 * cancellation. Queuing and touch restart the wait, and checkWaitTimeout fails the request once
 * the wait passes its timeout with no connected host. withdraw sets the cancelled flag and takes
 * the request out of its agent's queue.
 */
#include "comm/http/HttpsQueuedRequestBase.h"

#include <utility>

#include "comm/http/IHttpRequestQueueHost.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/threads/QDMutexLock.h"

namespace comm::http {

HttpsQueuedRequestBase::HttpsQueuedRequestBase(uint32_t timeoutMs,
                                               sockets::jscheduler::ISchedulerClockPtr clock)
    : timeoutMs_(timeoutMs), clock_(std::move(clock)), waitStartMs_(clock_->getMilliseconds()) {}

void HttpsQueuedRequestBase::setQueueHost(IHttpRequestQueueHost* queueHost) {
    QDMutexLock lock(mutex_);
    queueHost_ = queueHost;
    waitStartMs_ = clock_->getMilliseconds();
}

void HttpsQueuedRequestBase::touch() {
    QDMutexLock lock(mutex_);
    waitStartMs_ = clock_->getMilliseconds();
}

bool HttpsQueuedRequestBase::checkWaitTimeout(bool hostConnected, QDTaskPtr& failureTask) {
    failureTask.reset();
    if (hostConnected) {
        return true;
    }
    {
        QDMutexLock lock(mutex_);
        // The bound is inclusive: with a wait begun at 5000 and a timeout of 1000, a reading of
        // 6000 keeps waiting and 6001 fails.
        if (clock_->getMilliseconds() <= waitStartMs_ + timeoutMs_) {
            return true;
        }
    }
    failureTask = failureTaskUnlessCancelled(
        QDResult(QDNetworkError::eConnectError, "Timed out wating for connection to host", QD_LOCATION));
    return false;
}

QDResult HttpsQueuedRequestBase::withdraw() {
    IHttpRequestQueueHost* queueHost = nullptr;
    {
        QDMutexLock lock(mutex_);
        cancelled_.store(true);
        queueHost = queueHost_;
    }
    // The agent is called after the lock is released; a request that was never queued only gets
    // its flag set.
    if (queueHost != nullptr) {
        queueHost->cancelRequest(this);
    }
    return QDError::eNoError;
}

QDTaskPtr HttpsQueuedRequestBase::failureTaskUnlessCancelled(const QDResult& failure) {
    QDMutexLock lock(mutex_);
    if (cancelled_.load()) {
        return nullptr;
    }
    return createFailureTask(failure);
}

QDResult HttpsQueuedRequestBase::agentShutDown() {
    return QDResult(QDError::eBadState, "HTTP server agent shut down", QD_LOCATION);
}

}  // namespace comm::http
