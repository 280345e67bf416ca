// The library objects an agent builds, in the order it builds them: the plain session, its code-grant
// source adapter, the authoriser over both and the authorised session over the authoriser. Each pointer
// holds one reference; empty until built. A plain value; one thread at a time.
#pragma once

#include <vantor/auth/IHttpAuthorizer.h>
#include <vantor/auth/IOAuthCodeGrantSource.h>
#include <vantor/http/IHttpSession.h>
#include <vantor/types/RefPtr.h>

namespace app::agent {

struct AgentObjects {
    vantor::types::RefPtr<vantor::http::IHttpSession> session;
    vantor::types::RefPtr<vantor::auth::IOAuthCodeGrantSource> grantSource;
    vantor::types::RefPtr<vantor::auth::IHttpAuthorizer> authorizer;
    vantor::types::RefPtr<vantor::http::IHttpSession> authorizedSession;
};

}  // namespace app::agent
