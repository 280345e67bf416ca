// One access token with its scheme: writes it into requests and judges the resource server's
// answers. Held by shared pointer by its authorisation context and by the authorised requests that
// use it; any thread.
#pragma once

#include <memory>

#include "qdrt/core/QDObjectId.h"
#include "qdrt/core/QDResult.h"

namespace comm::http {
class HttpRequest;
class HttpResponse;
}  // namespace comm::http

namespace comm::http::auth {

class CHttpAuthTokenAgentRpcBase : public QDObjectId<void> {};

class IHttpAuthTokenAgent : public CHttpAuthTokenAgentRpcBase {
public:
    // authorizedRequest becomes a copy of request that carries the token.
    virtual QDResult generateAuthorizationHeader(const HttpRequest& request,
                                                 HttpRequest& authorizedRequest) = 0;
    // rejected: the server refused the token and a fresh one may help; authorizationError: a refusal
    // that a fresh token does not cure. The result reports only a failure of the inspection itself.
    virtual QDResult inspectResponse(const HttpResponse& response, bool& rejected,
                                     QDResult& authorizationError) = 0;
};

using IHttpAuthTokenAgentPtr = std::shared_ptr<IHttpAuthTokenAgent>;

}  // namespace comm::http::auth
