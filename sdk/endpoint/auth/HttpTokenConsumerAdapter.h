// The OAuth layer's token consumer (comm::http::auth::IHttpAuthTokenConsumer) over a host's consumer,
// which it only points at: the host keeps that alive until it has heard the outcome. Hands each agent
// to the host as a new public token agent, and each failure as a public result, both valid for the
// call. Called during the request or on the library thread that ends the flow.
#pragma once

#include <vantor/auth/IHttpTokenConsumer.h>

#include "comm/oauth/authorizer/IHttpAuthTokenConsumer.h"

namespace endpoint::auth {

class HttpTokenConsumerAdapter : public comm::http::auth::IHttpAuthTokenConsumer {
public:
    // consumer must not be null.
    explicit HttpTokenConsumerAdapter(vantor::auth::IHttpTokenConsumer* consumer) : consumer_(consumer) {}

    // 2000, or 2004 when the public object cannot be made (the host then hears nothing).
    QDResult acceptToken(const comm::http::auth::IHttpAuthTokenAgentPtr& agent) override;
    QDResult tokenFailure(const QDResult& failure) override;

private:
    vantor::auth::IHttpTokenConsumer* const consumer_;  // the host's; never null
};

}  // namespace endpoint::auth
