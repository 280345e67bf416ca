/*
 * Builds each grant's or revocation's form field by field with secure values, then hands it to a
 * new OAuthRequest. The request also gets the fixed session, endpoint, client identity and
 * callback. The three grants share createGrantRequest, which adds the scope and targets the token
 * URI expecting JSON. The revocation goes straight to createRequest for the revoke URI.
 */
#include "comm/oauth/flow/OAuthRequestFactory.h"

#include "comm/oauth/config/AuthMakeShared.h"
#include "comm/oauth/config/AuthSecureText.h"
#include "comm/oauth/flow/OAuthRequest.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::http::auth {

namespace {

// Every form value is secure: passwords, tokens and codes travel in them, and so the encoded body
// that the values make is secure too.
void setField(QDQueryString& form, const char* key, const QDString& value) {
    // operator[] creates the key or reuses it, so setting a key twice keeps the last value.
    QDString& field = form[key];
    field = value;
    // Set after the assignment, so the stored value is secure whatever the flag of its source.
    field.setSecure(true);
}

}  // namespace

OAuthRequestFactory::OAuthRequestFactory(httpclient::IHttpClientSessionPtr session, const QDString& tokenUri,
                                         const QDString& revokeUri, const QDString& clientId,
                                         const QDString& clientSecret, const QDString& scope)
    : _session(std::move(session)),
      _tokenUri(tokenUri),
      _revokeUri(revokeUri),
      _clientId(clientId),
      _clientSecret(authSecureCopy(clientSecret)),
      _scope(scope) {}

QDResult OAuthRequestFactory::createPasswordRequest(const QDString& userName, const QDString& password,
                                                    const std::weak_ptr<IOAuthRequestCallback>& callback,
                                                    IOAuthRequestPtr& request) {
    QDQueryString form;
    setField(form, "grant_type", "password");
    setField(form, "username", userName);
    setField(form, "password", password);
    return createGrantRequest(form, callback, request);
}

QDResult OAuthRequestFactory::createCodeGrantRequest(const QDString& authorizationCode,
                                                     const QDString& redirectUri,
                                                     const std::weak_ptr<IOAuthRequestCallback>& callback,
                                                     IOAuthRequestPtr& request) {
    QDQueryString form;
    setField(form, "grant_type", "authorization_code");
    setField(form, "code", authorizationCode);
    setField(form, "redirect_uri", redirectUri);
    return createGrantRequest(form, callback, request);
}

QDResult OAuthRequestFactory::createRefreshRequest(const QDString& refreshToken,
                                                   const std::weak_ptr<IOAuthRequestCallback>& callback,
                                                   IOAuthRequestPtr& request) {
    QDQueryString form;
    setField(form, "grant_type", "refresh_token");
    setField(form, "refresh_token", refreshToken);
    return createGrantRequest(form, callback, request);
}

QDResult OAuthRequestFactory::createRevokeRequest(const QDString& token, bool isRefreshToken,
                                                  const std::weak_ptr<IOAuthRequestCallback>& callback,
                                                  IOAuthRequestPtr& request) {
    QDQueryString form;
    // No grant_type and no scope: the revocation form is just the token and its hint.
    setField(form, "token", token);
    setField(form, "token_type_hint", isRefreshToken ? "refresh_token" : "access_token");
    // false: any 200 ends a revocation well, whatever its body.
    QD_RETURN_IF_ERROR(createRequest(_revokeUri, form, callback, false, request));
    return QDError::eNoError;
}

QDResult OAuthRequestFactory::createGrantRequest(QDQueryString& form,
                                                 const std::weak_ptr<IOAuthRequestCallback>& callback,
                                                 IOAuthRequestPtr& request) const {
    // An empty scope adds no field.
    if (_scope.isEmpty() != QDStatus::eYes) {
        setField(form, "scope", _scope);
    }
    QD_RETURN_IF_ERROR(createRequest(_tokenUri, form, callback, true, request));
    return QDError::eNoError;
}

QDResult OAuthRequestFactory::createRequest(const QDString& address, const QDQueryString& form,
                                            const std::weak_ptr<IOAuthRequestCallback>& callback,
                                            bool expectsJson, IOAuthRequestPtr& request) const {
    // request is filled by authMakeShared; its failure code is returned as is.
    return authMakeShared<OAuthRequest>(request, _session, address, form, _clientId, _clientSecret, callback,
                                        expectsJson);
}

}  // namespace comm::http::auth
