// The code-grant flow's source (comm::http::auth::IHttpCodeGrantSource) over a public one: hands each
// authorisation address to it with a new public consumer over the flow's. Holds one reference to the
// public source for its whole life, which the authoriser that keeps this adapter decides. Called on the
// thread that starts a sign-in.
#pragma once

#include <vantor/auth/IOAuthCodeGrantSource.h>
#include <vantor/types/RefPtr.h>

#include "comm/oauth/flow/IHttpCodeGrantSource.h"

namespace endpoint::auth {

class OAuthCodeGrantSourceAdapter : public comm::http::auth::IHttpCodeGrantSource {
public:
    // Retains source, which must not be null.
    explicit OAuthCodeGrantSourceAdapter(vantor::auth::IOAuthCodeGrantSource* source) {
        source_.reset(source);
    }

    // Calls the public source synchronously; the consumer it gets holds no reference for it once the
    // call has returned. 2004 when the consumer cannot be made, else 2000.
    QDResult requestAuthorizationCode(const QDString& authorizationAddress,
                                      const comm::http::auth::IHttpCodeGrantConsumerPtr& consumer) override;

private:
    vantor::types::RefPtr<vantor::auth::IOAuthCodeGrantSource> source_;  // never empty
};

}  // namespace endpoint::auth
