// The password flow's credentials source (comm::http::auth::IHttpCredentialsSource) over a public
// one: hands each request to it with a new public consumer over the flow's. Holds one reference to the
// public source for its whole life, which the authoriser that keeps this adapter decides. Called on the
// thread that starts a sign-in.
#pragma once

#include <vantor/auth/ICredentialsSource.h>
#include <vantor/types/RefPtr.h>

#include "comm/oauth/flow/IHttpCredentialsSource.h"

namespace endpoint::auth {

class CredentialsSourceAdapter : public comm::http::auth::IHttpCredentialsSource {
public:
    // Retains source, which must not be null.
    explicit CredentialsSourceAdapter(vantor::auth::ICredentialsSource* source) { source_.reset(source); }

    // Calls the public source synchronously; the consumer it gets holds no reference for it once the
    // call has returned. 2004 when the consumer cannot be made, else 2000.
    QDResult requestCredentials(const QDString& scope,
                                const comm::http::auth::IHttpCredentialsConsumerPtr& consumer) override;

private:
    vantor::types::RefPtr<vantor::auth::ICredentialsSource> source_;  // never empty
};

}  // namespace endpoint::auth
