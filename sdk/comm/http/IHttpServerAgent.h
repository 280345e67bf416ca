// The per-server request dispatcher of a session: queues the requests to one server address set
// and hands them to its connections. Held by shared pointer by the session's agent manager and by
// the providers' reservations. Scheduler thread, except the two enqueue operations and closeQueues.
#pragma once

#include <memory>

#include "comm/http/IHttpRequest.h"
#include "qdrt/core/QDResult.h"
#include "sockets/jscheduler/IScheduler.h"

namespace comm::http {

class IHttpServerAgent {
public:
    virtual ~IHttpServerAgent() = default;

    // Starts the agent.
    virtual QDResult start() = 0;
    // Queues an exchange; any thread. 2035 once the agent is shut down: nothing is queued and the
    // request hears nothing from the agent.
    virtual QDResult enqueueExchange(const IHttpRequestPtr& request) = 0;
    // Queues a download; any thread; answers as enqueueExchange.
    virtual QDResult enqueueDownload(const IHttpRequestPtr& request) = 0;
    // Queues nothing more and hands no queued request to a connection from now on, on any thread: the
    // first step of the session's shutdown, taken at once for every agent before the shutdown's work
    // reaches the scheduler thread. The requests still queued stay for shutdown.
    virtual void closeQueues() = 0;
    // Stops the agent and its connections; the requests it still holds report their end on the
    // scheduler's notify pool.
    virtual void shutdown(sockets::jscheduler::IScheduler* scheduler) = 0;
    // Lets queued requests that waited too long for a connection leave with their failure.
    virtual void checkQueues(sockets::jscheduler::IScheduler* scheduler) = 0;
};

using IHttpServerAgentPtr = std::shared_ptr<IHttpServerAgent>;

}  // namespace comm::http
