/*
 * Forwards each authorisation request to the host's source through callWithPublicConsumer, which
 * wraps the flow's consumer in a new public adapter for the call.
 */
#include "endpoint/auth/OAuthCodeGrantSourceAdapter.h"

#include "endpoint/auth/OAuthCodeGrantConsumerAdapter.h"
#include "endpoint/auth/PublicConsumerCall.h"

namespace endpoint::auth {

QDResult OAuthCodeGrantSourceAdapter::requestAuthorizationCode(
    const QDString& authorizationAddress, const comm::http::auth::IHttpCodeGrantConsumerPtr& consumer) {
    return callWithPublicConsumer<OAuthCodeGrantConsumerAdapter>(
        consumer, [&](vantor::auth::IOAuthCodeGrantConsumer* publicConsumer) {
            source_->requestAuthorizationCode(authorizationAddress.c_str(), publicConsumer);
        });
}

}  // namespace endpoint::auth
