// An access token of the scheme "Bearer" or "User": writes it into the "Authorization" header of
// resource requests and reads the "WWW-Authenticate" challenges of their 401 answers, telling its
// listener (the context that owns it, held weakly) when the server rejects the token. Made by
// TokenAgentFactory or from persisted access information, always inside a shared pointer; held by
// its context and by the requests that use it. Scheme, token and response never change, so any
// thread; the listener has a lock of its own.
#pragma once

#include <memory>
#include <mutex>

#include "comm/http/HttpRequest.h"
#include "comm/http/HttpResponse.h"
#include "comm/oauth/authorizer/IHttpAuthTokenAgentPersist.h"
#include "comm/oauth/authorizer/ITokenAgentListener.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/json/QDJsonValue.h"
#include "qdrt/strings/QDString.h"

namespace comm::http::auth {

class BearerTokenAgent : public IHttpAuthTokenAgentPersist,
                         public std::enable_shared_from_this<BearerTokenAgent> {
public:
    // scheme is "Bearer" or "User", spelled so; the token is kept secure. Of the token response
    // the agent keeps a copy without "access_token" and "refresh_token": the caller wipes its own,
    // and a persisted response then carries no secret.
    BearerTokenAgent(const QDString& scheme, const QDString& accessToken,
                     const std::weak_ptr<ITokenAgentListener>& listener, const QDJsonValue& tokenResponse);

    // authorizedRequest becomes a copy of request (unless they are the same object) whose only
    // "Authorization" header is the scheme, one blank and the token. A formatting failure is passed
    // up.
    QDResult generateAuthorizationHeader(const HttpRequest& request, HttpRequest& authorizedRequest) override;
    // rejected: a 401 challenge of this scheme with the error "invalid_token" (the listener is
    // told); authorizationError: 4005 for another error of that challenge or for no challenge of
    // this scheme, success otherwise. Always 2000.
    QDResult inspectResponse(const HttpResponse& response, bool& rejected,
                             QDResult& authorizationError) override;
    // The token response as kept (without its tokens); 2000.
    QDResult getAuthResponse(QDJsonValue& response) override;
    QDResult setTokenAgentListener(const std::weak_ptr<ITokenAgentListener>& listener) override;
    // factory's agent for scheme 0 ("Bearer") or 1 ("User"); 2020 "Unexpected authorization
    // scheme" for any other; the factory's failure passed up.
    QDResult getPersistTokenAgent(const IPersistTokenAgentFactoryPtr& factory,
                                  IPersistTokenAgentPtr& persistAgent) override;
    QDString getAccessToken() override;

private:
    // The listener, taken under its lock, and told of the rejection outside it.
    void reportRejection();

    // "Bearer" or "User".
    const QDString scheme_;
    // Secure.
    QDString accessToken_;
    // Guards listener_ only.
    std::mutex listenerMutex_;
    // The owning context; may be gone.
    std::weak_ptr<ITokenAgentListener> listener_;
    // The token response without "access_token" and "refresh_token".
    QDJsonValue tokenResponse_;
};

}  // namespace comm::http::auth
