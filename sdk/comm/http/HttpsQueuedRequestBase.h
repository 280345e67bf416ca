// What every request of this layer does while it waits in its server agent's queue: it remembers the
// agent, measures its wait on the session scheduler's clock, leaves the queue with 4002 once it has
// waited longer than its timeout while the agent has no connection, and withdraws itself when
// cancelled. It also keeps the cancelled flag under which failure notifications are made, so that a
// cancel comes either before a notification (none is made) or after it (it still runs).
// The agent is pointed at, not owned (it outlives the wait). Scheduler thread, except withdraw and
// the flag, which any thread may use.
#pragma once

#include <atomic>
#include <cstdint>

#include "comm/http/IHttpRequest.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/threads/QDTask.h"
#include "qdrt/threads/QDThreadMutex.h"
#include "sockets/jscheduler/ISchedulerClock.h"

namespace comm::http {

class HttpsQueuedRequestBase : public IHttpRequest {
public:
    void setQueueHost(IHttpRequestQueueHost* queueHost) override;
    void touch() override;
    // Keeps waiting while a host of the agent is connected or the timeout has not passed; else
    // leaves with 4002 "Timed out wating for connection to host" (no task once cancelled).
    bool checkWaitTimeout(bool hostConnected, QDTaskPtr& failureTask) override;

    // The failure of a request whose agent shut down before it could finish, or refused it for
    // that: 2035 "HTTP server agent shut down".
    static QDResult agentShutDown();

protected:
    // timeoutMs: the longest wait; clock (never empty) measures it.
    HttpsQueuedRequestBase(uint32_t timeoutMs, sockets::jscheduler::ISchedulerClockPtr clock);

    // The failure notification of the request's kind.
    virtual QDTaskPtr createFailureTask(const QDResult& failure) = 0;

    // Marks the request cancelled and withdraws it from its agent (when queued there): 2000.
    QDResult withdraw();
    // A failure notification unless cancelled (then empty).
    QDTaskPtr failureTaskUnlessCancelled(const QDResult& failure);
    bool isCancelled() const { return cancelled_.load(); }
    // Held while the cancelled flag decides whether a notification is made; recursive.
    QDThreadMutex& mutex() { return mutex_; }
    uint32_t timeoutMs() const { return timeoutMs_; }

private:
    const uint32_t timeoutMs_;                             // ms; the longest wait for a connection
    const sockets::jscheduler::ISchedulerClockPtr clock_;  // never empty; monotonic
    uint64_t waitStartMs_;                                 // ms on clock_; the wait began
    IHttpRequestQueueHost* queueHost_ = nullptr;           // not owned; null until queued
    QDThreadMutex mutex_;                                  // guards the wait and the making of tasks
    std::atomic<bool> cancelled_{false};                   // set by withdraw, never cleared
};

}  // namespace comm::http
