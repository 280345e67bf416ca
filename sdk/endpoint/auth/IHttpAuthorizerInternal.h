// The library's own view of a public authoriser made by its factories: the client session it was made
// over and the OAuth layer's authoriser behind it, from which authorised sessions are built. An
// authoriser a host implements itself has no such view; the library asks for it with dynamic_cast.
#pragma once

#include <vantor/auth/IHttpAuthorizer.h>

#include "comm/httpclient/IHttpClientSession.h"
#include "comm/oauth/authorizer/IHttpAuthorizer.h"

namespace endpoint::auth {

class IHttpAuthorizerInternal : public vantor::auth::IHttpAuthorizer {
public:
    // A copy of the client-session pointer; never empty, since the factories refuse custom sessions.
    virtual comm::httpclient::IHttpClientSessionPtr getClientSession() = 0;
    // A copy of the internal authoriser pointer; never empty.
    virtual comm::http::auth::IHttpAuthorizerPtr getHttpAuthorizer() = 0;
};

}  // namespace endpoint::auth
