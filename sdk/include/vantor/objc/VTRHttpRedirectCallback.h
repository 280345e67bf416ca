// The protocol of a host's say on following a redirect (301, 302, 303 or 307 with a usable absolute
// location). The active-request object of the send retains it. Called on the session's notification
// thread.
#pragma once

#include <stdint.h>

#include <optional>
#include <string>

namespace vantor {
namespace objc {

class VTRHttpRedirectCallback {
public:
    virtual ~VTRHttpRedirectCallback() = default;
    // True follows the redirect; false makes the redirect response the request's response.
    virtual bool shouldFollowRedirect(uint16_t status, const std::optional<std::string>& location) = 0;
};

}  // namespace objc
}  // namespace vantor
