// What a queued request knows of its server agent: where to withdraw itself when cancelled. Held
// by raw pointer by the request; the agent outlives the requests it queues. Any thread.
#pragma once

namespace comm::http {

class IHttpRequest;

class IHttpRequestQueueHost {
public:
    virtual ~IHttpRequestQueueHost() = default;

    // Drops the agent's entry for request (compared by identity only) from its queues.
    virtual void cancelRequest(const IHttpRequest* request) = 0;
};

}  // namespace comm::http
