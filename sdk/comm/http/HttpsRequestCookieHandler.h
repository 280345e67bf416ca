// Puts a session's cookies into a request and stores the cookies of its response. The "Cookie"
// header is chosen for the request's own path (query and fragment cut), so a cookie with
// "Path=/login" goes back to /login; cookies set by the response default to that path's directory.
// The cookie host is the request's host name without brackets or port. Holds the session's jar
// (shared, may be empty: then both operations do nothing). Owned by its request; scheduler thread.
#pragma once

#include <cstdint>
#include <memory>

#include "comm/http/HttpCookieManager.h"
#include "comm/http/HttpRequest.h"
#include "comm/http/HttpResponse.h"
#include "qdrt/strings/QDString.h"

namespace comm::http {

class HttpsRequestCookieHandler {
public:
    // secure: 1 when the request travels over an encrypted connection (Secure cookies go along).
    HttpsRequestCookieHandler(std::shared_ptr<HttpCookieManager> jar, int32_t secure);

    // Replaces every "Cookie" header of request with one holding the jar's cookies for its host and
    // path (none when the jar has nothing); remembers host and path for the response. A failure of
    // the jar is logged and adds nothing.
    void addCookieHeader(HttpRequest& request);
    // Stores every "Set-Cookie" of response, in order, for the remembered host; one that cannot be
    // parsed or stored is logged and skipped. Never fails the response.
    void storeResponseCookies(const HttpResponse& response);

private:
    const std::shared_ptr<HttpCookieManager> jar_;  // the session's; may be empty
    const int32_t secure_;                          // 1: secure cookies go along and may be set
    QDString host_;                                 // the request's host name; empty before addCookieHeader
    QDString path_;                                 // the request's path without query and fragment
};

}  // namespace comm::http
