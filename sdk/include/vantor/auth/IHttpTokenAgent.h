// One access token of an authoriser, for a host that signs requests of its own: the header value the
// token gives a request, and what a response means for the token. Reference counted; any thread. The
// operations follow IRef's in this order.
#pragma once

#include <vantor/foundation/RCode.h>
#include <vantor/http/EHttpMethod.h>
#include <vantor/types/ITypes.h>

namespace vantor {
namespace http {
class IHttpResponse;
}

namespace auth {

class IHttpTokenAgent : public types::IRef {
public:
    // The "Authorization" value for a request of method to absoluteUri ("Bearer <token>"): 2000 with one
    // reference for the caller. 2017 for an address that does not parse, 2005 for an unknown method, 2007
    // while the library is not initialised. The value is wiped when its last reference goes.
    virtual RCode generateAuthorizationHeader(vantor::http::EHttpMethod method, const char* absoluteUri,
                                              types::IString*& headerValue) = 0;
    // 2000: nothing to do. 1005: the server rejected the token; request a new agent and send again.
    // 2305: the server refused the request for another reason, handed out in error with one reference
    // for the caller. 2005 for a null response.
    virtual RCode inspectResponse(vantor::http::IHttpResponse* response, types::IResult*& error) = 0;
};

}  // namespace auth
}  // namespace vantor
