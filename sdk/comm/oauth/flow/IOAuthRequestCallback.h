// Hears the one outcome of a token or revocation request. Held weakly by the request; called on
// the thread that delivers the exchange outcome.
#pragma once

#include "qdrt/core/QDResult.h"

class QDJsonValue;

namespace comm::http::auth {

class IOAuthRequestCallback {
public:
    virtual ~IOAuthRequestCallback() = default;

    // The parsed body of a successful answer.
    virtual void handleResponse(const QDJsonValue& response) = 0;
    virtual void handleRequestFailure(const QDResult& failure) = 0;
};

}  // namespace comm::http::auth
