// The analyser of a 400 answer to an authorised request: an OAuth error object becomes 2020 for
// "invalid_request" and 2025 for any other error. Built on the stack for one answer. Any thread.
#pragma once

#include "comm/oauth/session/HttpAuthResponseAnalyzer.h"

namespace comm::http::auth {

class HttpAuthBadRequestAnalyzer : public HttpAuthResponseAnalyzer {
public:
    // Sets the result only when the body is an error object; never fails itself.
    HttpAuthBadRequestAnalyzer(const HttpHeaderList& headers, const QDMemBlock& body);
};

}  // namespace comm::http::auth
