// Hears the one outcome of a revocation. Held by shared pointer by the revoke flow until it has
// answered; called on the thread that delivers the revocation request's outcome, or on the caller's
// when the outcome is known at once. The callers ignore what it answers.
#pragma once

#include <memory>

#include "qdrt/core/QDObjectId.h"
#include "qdrt/core/QDResult.h"

namespace comm::http::auth {

class CHttpAuthRevokeHandlerRpcBase : public QDObjectId<void> {};

class IHttpAuthRevokeHandler : public CHttpAuthRevokeHandlerRpcBase {
public:
    // The revocation is complete.
    virtual QDResult onRevokeReceived() = 0;
    // The revocation failed.
    virtual QDResult onRevokeFailure(const QDResult& failure) = 0;
};

using IHttpAuthRevokeHandlerPtr = std::shared_ptr<IHttpAuthRevokeHandler>;

}  // namespace comm::http::auth
