// The revoke flow's handler (comm::http::auth::IHttpAuthRevokeHandler) over a host's revoke handler,
// which it only points at: the host keeps that alive until it has heard the outcome. The host hears the
// first outcome only: the flow's, or the library's stop when that comes first. After it, the adapter
// lets go of what the revoke's keeper kept (the internal authoriser of a public one the host let go of
// meanwhile). Called on the thread that learns the outcome.
#pragma once

#include <vantor/auth/IOAuthRevokeHandler.h>

#include <atomic>
#include <memory>

#include "comm/oauth/flow/IHttpAuthRevokeHandler.h"
#include "endpoint/http/HttpOperationKeeper.h"

namespace endpoint::auth {

class OAuthRevokeHandlerAdapter : public comm::http::auth::IHttpAuthRevokeHandler {
public:
    // handler and keeper must not be null.
    OAuthRevokeHandlerAdapter(vantor::auth::IOAuthRevokeHandler* handler,
                              std::shared_ptr<http::HttpOperationKeeper> keeper);

    // The host's onRevokeReceived; 2000.
    QDResult onRevokeReceived() override;
    // The host's onRevokeFailure with the failure as a public result valid for the call; 2000, or 2004
    // when that result cannot be made (the host then hears nothing).
    QDResult onRevokeFailure(const QDResult& failure) override;
    // The library stops before the revoke has ended: the host hears 2007 "Library stopped before the
    // revoke ended" unless it has heard the outcome, and the revoke's internal authoriser, when kept,
    // goes with the flows it runs.
    void stop();

private:
    // Whether an outcome was not heard yet; what the keeper kept, for the caller to let go after the
    // host's call.
    bool firstOutcome(std::shared_ptr<void>& kept);

    vantor::auth::IOAuthRevokeHandler* const handler_;         // the host's; never null
    const std::shared_ptr<http::HttpOperationKeeper> keeper_;  // never null
    std::atomic<bool> heard_{false};                           // the host has heard an outcome
};

}  // namespace endpoint::auth
