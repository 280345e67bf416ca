// The authorisation service's one utility call. Answers 2018 (not implemented) in this build.
#pragma once

#include <vantor/Export.h>
#include <vantor/foundation/RCode.h>

namespace vantor {
namespace http {
class IHttpActiveRequest;
}

namespace auth {
class IHttpAuthorizer;

namespace utility {

class IAutoLoginUrlHandler;

// Asks the service at serviceUri for an address that opens targetUrl already signed in; the answer
// reaches handler.
VANTOR_EXPORT RCode requestAutoLoginUrl(IHttpAuthorizer* authorizer, const char* serviceUri,
                                        const char* targetUrl, IAutoLoginUrlHandler* handler,
                                        vantor::http::IHttpActiveRequest*& request);

}  // namespace utility
}  // namespace auth
}  // namespace vantor
