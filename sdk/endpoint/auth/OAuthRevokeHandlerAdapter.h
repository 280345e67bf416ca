// The revoke flow's handler (comm::http::auth::IHttpAuthRevokeHandler) over a host's revoke handler,
// which it only points at: the host keeps that alive until it has heard the outcome. After either
// callback it lets go of what the revoke's keeper kept (the internal authoriser of a public one the
// host let go of meanwhile). Called on the thread that learns the outcome.
#pragma once

#include <vantor/auth/IOAuthRevokeHandler.h>

#include <memory>

#include "comm/oauth/flow/IHttpAuthRevokeHandler.h"
#include "endpoint/http/HttpRequestKeeper.h"

namespace endpoint::auth {

class OAuthRevokeHandlerAdapter : public comm::http::auth::IHttpAuthRevokeHandler {
public:
    // handler and keeper must not be null.
    OAuthRevokeHandlerAdapter(vantor::auth::IOAuthRevokeHandler* handler,
                              std::shared_ptr<http::HttpRequestKeeper> keeper);

    // The host's onRevokeReceived; 2000.
    QDResult onRevokeReceived() override;
    // The host's onRevokeFailure with the failure as a public result valid for the call; 2000, or 2004
    // when that result cannot be made (the host then hears nothing).
    QDResult onRevokeFailure(const QDResult& failure) override;

private:
    vantor::auth::IOAuthRevokeHandler* const handler_;       // the host's; never null
    const std::shared_ptr<http::HttpRequestKeeper> keeper_;  // never null
};

}  // namespace endpoint::auth
