// The caller's handle of one download: cancels it, and keeps the provider's reservation of the server
// agent while it lives. Face is the handle's interface, Request the download request behind it. Held
// by shared pointer by the caller alone; holds the request (shared with the agent's queue, the host
// and the tasks) and the reservation. Any thread.
#pragma once

#include <memory>
#include <utility>

#include "comm/http/HttpsProviderBase.h"
#include "qdrt/core/QDResult.h"

namespace comm::http {

template <class Face, class Request>
class HttpsDownloadHandleT : public Face {
public:
    // Neither may be empty.
    HttpsDownloadHandleT(HttpsProviderBase::ServerAgentShimPtr serverAgent, std::shared_ptr<Request> request)
        : serverAgent_(std::move(serverAgent)), request_(std::move(request)) {}

    // The request's cancel, its result unchanged: nothing is reported afterwards unless the outcome
    // was already handed over.
    QDResult cancel() override { return request_->cancel(); }

private:
    const HttpsProviderBase::ServerAgentShimPtr serverAgent_;  // the reservation; never empty
    const std::shared_ptr<Request> request_;                   // never empty
};

}  // namespace comm::http
