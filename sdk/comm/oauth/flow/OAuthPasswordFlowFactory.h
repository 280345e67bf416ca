// Makes the password flows of one authorizer: each asks the credentials source for the factory's
// scope and sends through the request factory (whose own scope the request carries). No state;
// any thread.
#pragma once

#include "comm/oauth/flow/IHttpCredentialsSource.h"
#include "comm/oauth/flow/IOAuthInitialFlowFactory.h"
#include "comm/oauth/flow/IOAuthRequestFactory.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

namespace comm::http::auth {

class OAuthPasswordFlowFactory : public IOAuthInitialFlowFactory {
public:
    OAuthPasswordFlowFactory(IHttpCredentialsSourcePtr credentialsSource,
                             IOAuthRequestFactoryPtr requestFactory, const QDString& scope)
        : _credentialsSource(std::move(credentialsSource)),
          _requestFactory(std::move(requestFactory)),
          _scope(scope) {}

    // A new password flow; 2004 when none can be made.
    QDResult createFlow(IAuthorizationFlowPtr& flow) override;

private:
    const IHttpCredentialsSourcePtr _credentialsSource;
    const IOAuthRequestFactoryPtr _requestFactory;
    const QDString _scope;
};

}  // namespace comm::http::auth
