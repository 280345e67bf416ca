// The protocol of a host's receiver of a simple request's one outcome. The active-request object of the
// send retains it. Called on the session's notification thread, one callback of a session at a time.
#pragma once

#include <stdint.h>

#include <vantor/objc/Error.h>
#include <vantor/objc/VTRHttpResponse.h>

#include <memory>
#include <optional>
#include <vector>

namespace vantor {
namespace objc {

class VTRHttpSimpleResponseHandler {
public:
    virtual ~VTRHttpSimpleResponseHandler() = default;
    // The response, whatever its status, and a copy of its whole body.
    virtual void onResponseReceived(const std::shared_ptr<VTRHttpResponse>& response,
                                    const std::optional<std::vector<uint8_t>>& body) = 0;
    // The request failed: an error object carrying the public code.
    virtual void onFailure(const std::shared_ptr<Error>& error) = 0;
};

}  // namespace objc
}  // namespace vantor
