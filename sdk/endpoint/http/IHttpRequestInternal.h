// The library's own view of a public request: the session layer's request value and the body composer
// behind it, through which a session sends it. A request a host made itself has no such view, so the
// library asks for it with dynamic_cast and answers 2005 when it is missing.
#pragma once

#include <vantor/http/IHttpRequest.h>

#include "comm/http/HttpRequest.h"
#include "comm/http/IHttpBodyComposer.h"

namespace endpoint::http {

class IHttpRequestInternal : public vantor::http::IHttpRequest {
public:
    // Method, address and headers, valid while the request lives.
    virtual comm::http::HttpRequest& getRequestValue() = 0;
    // The composer of the body parts added so far.
    virtual comm::http::IHttpBodyComposerPtr getBodyComposer() = 0;
};

}  // namespace endpoint::http
