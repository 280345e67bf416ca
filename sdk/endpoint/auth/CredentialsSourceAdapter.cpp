/*
 * Forwards each credentials request of the password flow to the host's public source, wrapping the
 * flow's consumer in a new CredentialsConsumerAdapter through callWithPublicConsumer.
 */
#include "endpoint/auth/CredentialsSourceAdapter.h"

#include "endpoint/auth/CredentialsConsumerAdapter.h"
#include "endpoint/auth/PublicConsumerCall.h"

namespace endpoint::auth {

QDResult CredentialsSourceAdapter::requestCredentials(
    const QDString& scope, const comm::http::auth::IHttpCredentialsConsumerPtr& consumer) {
    return callWithPublicConsumer<CredentialsConsumerAdapter>(
        consumer, [&](vantor::auth::ICredentialsConsumer* publicConsumer) {
            source_->requestCredentials(scope.c_str(), publicConsumer);
        });
}

}  // namespace endpoint::auth
