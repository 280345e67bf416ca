// The revoke flow's handler (comm::http::auth::IHttpAuthRevokeHandler) over a host's revoke handler,
// which it only points at: the host keeps that alive until it has heard the outcome. As an accepted
// operation (see sdk::api::AcceptedOperation) the host hears the first outcome only, the flow's or the
// library's stop, and what was kept for the revoke (the internal authoriser of a public one the host let
// go of meanwhile) goes after it. Called on the thread that learns the outcome.
#pragma once

#include <vantor/auth/IOAuthRevokeHandler.h>

#include "comm/oauth/flow/IHttpAuthRevokeHandler.h"
#include "endpoint/sdk/api/AcceptedOperation.h"

namespace endpoint::auth {

class OAuthRevokeHandlerAdapter : public comm::http::auth::IHttpAuthRevokeHandler,
                                  public sdk::api::AcceptedOperation {
public:
    // handler must not be null.
    explicit OAuthRevokeHandlerAdapter(vantor::auth::IOAuthRevokeHandler* handler);

    // The host's onRevokeReceived; 2000.
    QDResult onRevokeReceived() override;
    // The host's onRevokeFailure with the failure as a public result valid for the call; 2000, or 2004
    // when that result cannot be made (the host then hears nothing).
    QDResult onRevokeFailure(const QDResult& failure) override;

private:
    QDResult tellFailure(const QDResult& failure) override;

    vantor::auth::IOAuthRevokeHandler* const handler_;  // the host's; never null
};

}  // namespace endpoint::auth
