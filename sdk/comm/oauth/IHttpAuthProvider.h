// The entry point of the OAuth layer as the SDK interface sees it: authorizers for the password and
// code grants, authorised client sessions over an authorizer, and the type of a persisted state. Its
// implementation holds no state, so it may be called on any thread. The slot order is part of the
// contract with the SDK interface.
#pragma once

#include <cstdint>
#include <memory>

#include "comm/httpclient/IHttpClientSession.h"
#include "comm/oauth/authorizer/IHttpAuthorizer.h"
#include "comm/oauth/flow/IHttpCodeGrantSource.h"
#include "comm/oauth/flow/IHttpCredentialsSource.h"
#include "qdrt/core/QDObjectId.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"

namespace comm::http::auth {

class CHttpAuthProviderRpcBase : public QDObjectId<void> {};

class IHttpAuthProvider : public CHttpAuthProviderRpcBase {
public:
    // An authorizer for the resource-owner-password grant whose first context is restored from
    // persistedState; authorizer is assigned only on success.
    virtual QDResult createPasswordAuthorizer(const httpclient::IHttpClientSessionPtr& session,
                                              const QDString& tokenUri, const QDString& revokeUri,
                                              const QDString& clientId, const QDString& clientSecret,
                                              const QDString& scope,
                                              const IHttpCredentialsSourcePtr& credentialsSource,
                                              const QDMemBlock& persistedState,
                                              IHttpAuthorizerPtr& authorizer) = 0;
    // An authorizer for the authorization-code grant that asks source for the code; redirectMode
    // is 0 normal, 1 out-of-band, 2 out-of-band automatic.
    virtual QDResult createCodeGrantAuthorizer(const httpclient::IHttpClientSessionPtr& session,
                                               const QDString& grantUri, const QDString& tokenUri,
                                               const QDString& revokeUri, const QDString& clientId,
                                               const QDString& clientSecret, const QDString& redirectUri,
                                               uint32_t redirectMode, const QDString& scope,
                                               const IHttpCodeGrantSourcePtr& source,
                                               const QDMemBlock& persistedState,
                                               IHttpAuthorizerPtr& authorizer) = 0;
    // As createCodeGrantAuthorizer, with the authorization code given up front and no persisted state.
    virtual QDResult createCodeGrantTokenAuthorizer(const httpclient::IHttpClientSessionPtr& session,
                                                    const QDString& grantUri, const QDString& tokenUri,
                                                    const QDString& revokeUri, const QDString& clientId,
                                                    const QDString& clientSecret, const QDString& redirectUri,
                                                    uint32_t redirectMode, const QDString& scope,
                                                    const QDString& authorizationCode,
                                                    IHttpAuthorizerPtr& authorizer) = 0;
    // A client session whose requests carry the authorizer's tokens, over innerSession, which it
    // shuts down at its own shutdown only when ownsSession.
    virtual QDResult createAuthorizedClientSession(const httpclient::IHttpClientSessionPtr& innerSession,
                                                   bool ownsSession, const IHttpAuthorizerPtr& authorizer,
                                                   httpclient::IHttpClientSessionPtr& session) = 0;
    // The kind of authorizer that wrote persistedState: 0 password, 1 code grant; type is written
    // only on success.
    virtual QDResult getPersistentStateType(const QDMemBlock& persistedState, uint32_t& type) = 0;
};

using IHttpAuthProviderPtr = std::shared_ptr<IHttpAuthProvider>;

}  // namespace comm::http::auth
