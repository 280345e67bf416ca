// The exported authorised-session factory: a forwarder to its implementation that no exception gets
// past.
#include <vantor/auth/http/AuthHttp.h>

#include "endpoint/auth/AuthApi.h"
#include "endpoint/sdk/api/BoundaryGuard.h"

namespace vantor::auth::http {

RCode createAuthorizedHttpSession(IHttpAuthorizer* authorizer, vantor::http::IHttpSession*& httpSession) {
    return endpoint::sdk::api::guardCall("vantor::auth::http::createAuthorizedHttpSession", [&] {
        return endpoint::auth::AuthApi::createAuthorizedHttpSession(authorizer, httpSession);
    });
}

}  // namespace vantor::auth::http
