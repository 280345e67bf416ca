// Makes the code-grant flows of one authorizer and decides the redirect URI their requests carry:
// the out-of-band URNs in redirect modes 1 and 2, the configured redirect URI otherwise. Immutable;
// held by shared pointer by its authorizer; any thread.
#pragma once

#include <cstdint>

#include "comm/oauth/flow/IOAuthCodeGrantSourceAdapter.h"
#include "comm/oauth/flow/IOAuthInitialFlowFactory.h"
#include "comm/oauth/flow/IOAuthRequestFactory.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

namespace comm::http::auth {

class OAuthCodeGrantFlowFactory : public IOAuthInitialFlowFactory {
public:
    // redirectMode is the public redirect mode: 0 normal, 1 out-of-band, 2 out-of-band automatic.
    OAuthCodeGrantFlowFactory(const QDString& grantUri, const QDString& clientId, const QDString& redirectUri,
                              uint32_t redirectMode, IOAuthCodeGrantSourceAdapterPtr sourceAdapter,
                              IOAuthRequestFactoryPtr requestFactory, const QDString& scope);

    // A new code-grant flow; 2004 when none can be made.
    QDResult createFlow(IAuthorizationFlowPtr& flow) override;

private:
    const QDString _grantUri;
    const QDString _clientId;
    const QDString _redirectUri;
    const uint32_t _redirectMode;
    const IOAuthCodeGrantSourceAdapterPtr _sourceAdapter;
    const IOAuthRequestFactoryPtr _requestFactory;
    const QDString _scope;
};

}  // namespace comm::http::auth
