// The forwarding half of a listener shim: a plain pointer to one listener face of a client request
// and a weak pointer to the request that owns that face. A shim calls forward for each of its
// operations, so the parse or inner request that owns the shim never keeps the request alive.
// Held by value in its shim; any thread.
#pragma once

#include <memory>
#include <utility>

#include "qdrt/core/QDResult.h"
#include "qdrt/core/QDResultCode.h"

namespace comm::httpclient {

template <typename Face, typename Request>
class HttpListenerForwarder {
public:
    // face lies inside request and is valid while request can be locked.
    HttpListenerForwarder(Face* face, std::weak_ptr<Request> request)
        : face_(face), request_(std::move(request)) {}

    // call's answer on the face while the request exists; 2035 without text once it has gone.
    template <typename Call>
    QDResult forward(Call call) const {
        const std::shared_ptr<Request> request = request_.lock();
        if (request == nullptr) {
            return QDError::eBadState;
        }
        return call(*face_);
    }

private:
    Face* const face_;  // not owned; inside the request
    const std::weak_ptr<Request> request_;
};

}  // namespace comm::httpclient
