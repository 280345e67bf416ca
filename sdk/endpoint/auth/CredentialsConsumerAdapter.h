// The public credentials consumer (ICredentialsConsumer) handed to a host's source for one sign-in:
// passes the host's answer to the password flow's consumer, which it shares. Made with count 0 (see
// RefCounted); any host thread.
#pragma once

#include <vantor/auth/ICredentialsConsumer.h>

#include <utility>

#include "comm/oauth/flow/IHttpCredentialsConsumer.h"
#include "endpoint/sdk/api/types/RefCounted.h"

namespace endpoint::auth {

class CredentialsConsumerAdapter : public sdk::api::types::RefCounted<vantor::auth::ICredentialsConsumer> {
public:
    explicit CredentialsConsumerAdapter(comm::http::auth::IHttpCredentialsConsumerPtr consumer)
        : consumer_(std::move(consumer)) {}

    // The password goes into a secure text only. A null text fails the flow with the conversion's
    // failure and the line "Failed to convert credentials from UTF-8 encoding".
    void acceptCredentials(const char* userName, const char* password) override;
    // Fails the flow with "Credentials not available" and the internal code of code (2001 for a code
    // that is no failure).
    void credentialsNotAvailable(vantor::RCode code) override;

private:
    const comm::http::auth::IHttpCredentialsConsumerPtr consumer_;  // never null
};

}  // namespace endpoint::auth
