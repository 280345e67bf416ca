// A request as the server agent's queues and the request hosts see it: an exchange or a download.
// Held by shared pointer by its handle, the agent's queue and the host that runs it. Every call is
// made on the session's scheduler thread.
#pragma once

#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/threads/QDTask.h"
#include "sockets/jscheduler/IScheduler.h"

namespace comm::http {

class HttpResponse;
class IHttpRequestHost;
class IHttpRequestQueueHost;

class IHttpRequest {
public:
    virtual ~IHttpRequest() = default;

    // Records the agent that queued the request (raw, it outlives the request's wait) and the
    // current wall-clock time as the start of the wait.
    virtual void setQueueHost(IHttpRequestQueueHost* queueHost) = 0;
    // The wait starts anew at the current time.
    virtual void touch() = 0;
    // True to stay queued. False to leave the queue, with a failure notification task in
    // failureTask unless the request was cancelled (then it is empty).
    virtual bool checkWaitTimeout(bool hostConnected, QDTaskPtr& failureTask) = 0;
    // The request begins on host (raw, it outlives its current request) on the scheduler.
    virtual void startOnHost(sockets::jscheduler::IScheduler* scheduler, IHttpRequestHost* host) = 0;
    // The status line and headers have arrived; the request may keep them without a copy.
    virtual void onResponseHeaders(HttpResponse response) = 0;
    // Response body data can be read; the request pulls it through its host's readBody.
    virtual void onBodyAvailable() = 0;
    // The response is complete.
    virtual void onComplete() = 0;
    // The exchange on the connection failed.
    virtual void onFailure(const QDResult& failure) = 0;
    // Abandon the request: a running exchange finishes on the wire, a download stops delivering its
    // body. One that never started (its agent shut down) hands back in failureTask the failure
    // notification that tells its caller, unless it was cancelled (then failureTask is empty).
    virtual void abort(QDTaskPtr& failureTask) = 0;
    // The host is closing: the request tells it that it ends (IHttpRequestHost::dropRequest), with
    // its failure notification unless it was cancelled.
    virtual void detachFromHost() = 0;
};

using IHttpRequestPtr = std::shared_ptr<IHttpRequest>;

}  // namespace comm::http
