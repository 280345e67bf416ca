// The analyser of a 403 answer to an authorised request: an OAuth error object becomes 2006 for
// "insufficient_scope" and 2025 for any other error. Built on the stack for one answer. Any thread.
#pragma once

#include "comm/oauth/session/HttpAuthResponseAnalyzer.h"

namespace comm::http::auth {

class HttpAuthForbiddenAnalyzer : public HttpAuthResponseAnalyzer {
public:
    // Sets the result only when the body is an error object; never fails itself.
    HttpAuthForbiddenAnalyzer(const HttpHeaderList& headers, const QDMemBlock& body);
};

}  // namespace comm::http::auth
