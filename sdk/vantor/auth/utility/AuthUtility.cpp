// The exported auto-login request: a forwarder to its implementation that no exception gets past.
#include <vantor/auth/utility/AuthUtility.h>

#include "endpoint/auth/AuthApi.h"
#include "endpoint/sdk/api/BoundaryGuard.h"

namespace vantor::auth::utility {

RCode requestAutoLoginUrl(IHttpAuthorizer* authorizer, const char* serviceUri, const char* targetUrl,
                          IAutoLoginUrlHandler* handler, vantor::http::IHttpActiveRequest*& request) {
    return endpoint::sdk::api::guardCall("vantor::auth::utility::requestAutoLoginUrl", [&] {
        return endpoint::auth::AuthApi::requestAutoLoginUrl(authorizer, serviceUri, targetUrl, handler,
                                                            request);
    });
}

}  // namespace vantor::auth::utility
