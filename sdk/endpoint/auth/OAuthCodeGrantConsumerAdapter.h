// The public code-grant consumer (IOAuthCodeGrantConsumer) handed to a host's browser for one sign-in:
// passes the browser's navigations and its failure to the code-grant flow's consumer, which it shares.
// Made with count 0 (see RefCounted); any host thread.
#pragma once

#include <vantor/auth/IOAuthCodeGrantConsumer.h>

#include <utility>

#include "comm/oauth/flow/IHttpCodeGrantConsumer.h"
#include "endpoint/sdk/api/types/RefCounted.h"

namespace endpoint::auth {

class OAuthCodeGrantConsumerAdapter
    : public sdk::api::types::RefCounted<vantor::auth::IOAuthCodeGrantConsumer> {
public:
    explicit OAuthCodeGrantConsumerAdapter(comm::http::auth::IHttpCodeGrantConsumerPtr consumer)
        : consumer_(std::move(consumer)) {}

    // 2000 when the flow lets the browser go on; 2014 at the redirect address, and when the address is
    // null or the flow's consumer fails (logged at debug level).
    vantor::RCode inspectNavigation(const char* uri) override;
    // Fails the flow with "Code Grant Failure" and the internal code of code (2001 for a code that is
    // no failure).
    void grantAcquisitionFailure(vantor::RCode code) override;

private:
    const comm::http::auth::IHttpCodeGrantConsumerPtr consumer_;  // never null
};

}  // namespace endpoint::auth
