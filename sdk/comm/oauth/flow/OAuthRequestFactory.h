// Makes the token and revocation requests of one authorizer: holds what they share (the client
// session, both endpoints, the client identity and the normalised scope), all fixed at
// construction, and builds each request's form with secure values. No state beyond that; any
// thread, no lock. Creating a request sends nothing.
#pragma once

#include <memory>

#include "comm/httpclient/IHttpClientSession.h"
#include "comm/oauth/flow/IOAuthRequestFactory.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "qdrt/url/QDQueryString.h"

namespace comm::http::auth {

class OAuthRequestFactory : public IOAuthRequestFactory {
public:
    // An empty client identifier means no client authentication; an empty scope means none.
    OAuthRequestFactory(httpclient::IHttpClientSessionPtr session, const QDString& tokenUri,
                        const QDString& revokeUri, const QDString& clientId, const QDString& clientSecret,
                        const QDString& scope);

    // Each builds the form (fields with empty values are left out by the encoder), then a request
    // to the token URI expecting JSON, or to the revoke URI not expecting it. 2004 when the request
    // cannot be made; request is assigned only on success.
    QDResult createPasswordRequest(const QDString& userName, const QDString& password,
                                   const std::weak_ptr<IOAuthRequestCallback>& callback,
                                   IOAuthRequestPtr& request) override;
    QDResult createCodeGrantRequest(const QDString& authorizationCode, const QDString& redirectUri,
                                    const std::weak_ptr<IOAuthRequestCallback>& callback,
                                    IOAuthRequestPtr& request) override;
    QDResult createRefreshRequest(const QDString& refreshToken,
                                  const std::weak_ptr<IOAuthRequestCallback>& callback,
                                  IOAuthRequestPtr& request) override;
    // The revocation never carries the scope; its hint is "refresh_token" or "access_token".
    QDResult createRevokeRequest(const QDString& token, bool isRefreshToken,
                                 const std::weak_ptr<IOAuthRequestCallback>& callback,
                                 IOAuthRequestPtr& request) override;

private:
    // A request of a grant to the token URI, expecting JSON, with the scope added when there is one.
    QDResult createGrantRequest(QDQueryString& form, const std::weak_ptr<IOAuthRequestCallback>& callback,
                                IOAuthRequestPtr& request) const;
    QDResult createRequest(const QDString& address, const QDQueryString& form,
                           const std::weak_ptr<IOAuthRequestCallback>& callback, bool expectsJson,
                           IOAuthRequestPtr& request) const;

    const httpclient::IHttpClientSessionPtr _session;
    const QDString _tokenUri;
    const QDString _revokeUri;
    const QDString _clientId;
    const QDString _clientSecret;  // secure
    const QDString _scope;
};

}  // namespace comm::http::auth
