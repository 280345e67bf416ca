// The host's say on following a redirect (301, 302, 303 or 307 with a usable absolute location). Not
// reference counted: the host owns it and keeps it alive until the request has ended. Called on the
// session's notification thread.
#pragma once

#include <stdint.h>

namespace vantor {
namespace http {

class IHttpRedirectCallback {
public:
    virtual ~IHttpRedirectCallback() {}
    // True follows the redirect (one to an "http://" location then fails with 2008 "Redirect to plain
    // HTTP refused"); false makes the redirect response the request's response.
    virtual bool shouldFollowRedirect(uint16_t status, const char* location) = 0;
};

}  // namespace http
}  // namespace vantor
