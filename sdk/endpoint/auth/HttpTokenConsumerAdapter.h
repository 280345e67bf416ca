// The OAuth layer's token consumer (comm::http::auth::IHttpAuthTokenConsumer) over a host's consumer,
// which it only points at: the host keeps that alive until it has heard the outcome. Hands the agent to
// the host as a new public token agent, or the failure as a public result, both valid for the call. As
// an accepted operation (see sdk::api::AcceptedOperation) the host hears the first outcome only, the
// authoriser's or the library's stop, and what was kept for the request (the internal authoriser of a
// public one the host let go of meanwhile) goes after it. Called during the request, on the library
// thread that ends the flow, or on the stop's notification thread.
#pragma once

#include <vantor/auth/IHttpTokenConsumer.h>

#include "comm/oauth/authorizer/IHttpAuthTokenConsumer.h"
#include "endpoint/sdk/api/AcceptedOperation.h"

namespace endpoint::auth {

class HttpTokenConsumerAdapter : public comm::http::auth::IHttpAuthTokenConsumer,
                                 public sdk::api::AcceptedOperation {
public:
    // consumer must not be null.
    explicit HttpTokenConsumerAdapter(vantor::auth::IHttpTokenConsumer* consumer)
        : AcceptedOperation("token request"), consumer_(consumer) {}

    // 2000, or 2004 when the public object cannot be made (the host then hears nothing).
    QDResult acceptToken(const comm::http::auth::IHttpAuthTokenAgentPtr& agent) override;
    QDResult tokenFailure(const QDResult& failure) override;

private:
    QDResult tellFailure(const QDResult& failure) override;

    vantor::auth::IHttpTokenConsumer* const consumer_;  // the host's; never null
};

}  // namespace endpoint::auth
