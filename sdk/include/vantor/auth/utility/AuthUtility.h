// The authorisation service's one utility call.
#pragma once

#include <vantor/Export.h>
#include <vantor/auth/utility/IAutoLoginUrlHandler.h>
#include <vantor/foundation/RCode.h>

namespace vantor {
namespace http {
class IHttpActiveRequest;
}

namespace auth {
class IHttpAuthorizer;

namespace utility {

// Asks the service at serviceUri (a POST of {"targetUrl": targetUrl} on an authorised session) for an
// address that opens targetUrl already signed in; handler hears exactly one outcome unless the request is
// aborted first. 2000 with the request, one reference for the caller; 2005 for a null pointer or an empty
// text. The host may release the request at once: the library keeps what the answer needs.
VANTOR_EXPORT RCode requestAutoLoginUrl(IHttpAuthorizer* authorizer, const char* serviceUri,
                                        const char* targetUrl, IAutoLoginUrlHandler* handler,
                                        vantor::http::IHttpActiveRequest*& request);

}  // namespace utility
}  // namespace auth
}  // namespace vantor
