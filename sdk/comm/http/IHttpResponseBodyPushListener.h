// Hears how the delivery of a pushed response body ended. Held weakly by the body submitter;
// scheduler thread only.
#pragma once

#include "qdrt/core/QDResult.h"

namespace comm::http {

class IHttpResponseBodyPushListener {
public:
    virtual ~IHttpResponseBodyPushListener() = default;

    // The whole body has been delivered.
    virtual void onPushComplete() = 0;
    // Delivery ended with failure.
    virtual void onPushFailure(const QDResult& failure) = 0;
};

}  // namespace comm::http
