// Makes the token and revocation requests of one client configuration (session, addresses, client
// identity, scope). Held by shared pointer by the flow factories of one authorizer; any thread.
// Each request holds its callback weakly; request is assigned only on success.
#pragma once

#include <memory>

#include "comm/oauth/flow/IOAuthRequest.h"
#include "comm/oauth/flow/IOAuthRequestCallback.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

namespace comm::http::auth {

class IOAuthRequestFactory {
public:
    virtual ~IOAuthRequestFactory() = default;

    virtual QDResult createPasswordRequest(const QDString& userName, const QDString& password,
                                           const std::weak_ptr<IOAuthRequestCallback>& callback,
                                           IOAuthRequestPtr& request) = 0;
    virtual QDResult createCodeGrantRequest(const QDString& authorizationCode, const QDString& redirectUri,
                                            const std::weak_ptr<IOAuthRequestCallback>& callback,
                                            IOAuthRequestPtr& request) = 0;
    virtual QDResult createRefreshRequest(const QDString& refreshToken,
                                          const std::weak_ptr<IOAuthRequestCallback>& callback,
                                          IOAuthRequestPtr& request) = 0;
    virtual QDResult createRevokeRequest(const QDString& token, bool isRefreshToken,
                                         const std::weak_ptr<IOAuthRequestCallback>& callback,
                                         IOAuthRequestPtr& request) = 0;
};

using IOAuthRequestFactoryPtr = std::shared_ptr<IOAuthRequestFactory>;

}  // namespace comm::http::auth
