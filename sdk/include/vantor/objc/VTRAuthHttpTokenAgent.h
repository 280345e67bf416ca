// One access token of an authoriser (vantor::auth::IHttpTokenAgent) for hosts of the object binding
// that sign requests of their own. Holds one reference to the public agent. A failing call stores an
// error object in error when one is given (left untouched on success). Any thread.
#pragma once

#include <stdint.h>

#include <vantor/auth/IHttpTokenAgent.h>
#include <vantor/objc/Error.h>
#include <vantor/objc/VTRHttpResponse.h>

#include <memory>
#include <optional>
#include <string>

namespace vantor {
namespace objc {

class VTRAuthHttpTokenAgent {
public:
    virtual ~VTRAuthHttpTokenAgent() = default;
    // The public agent, without a reference of its own: valid while this object lives.
    virtual vantor::auth::IHttpTokenAgent* get() const = 0;
    // The "Authorization" value for a request of method (as VTRHttpRequest::setMethod) to absoluteUri;
    // 2005 for a missing address or an unknown method.
    virtual std::optional<std::string> generateAuthorizationHeader(
        int64_t method, const std::optional<std::string>& absoluteUri, std::shared_ptr<Error>* error) = 0;
    // True when the response leaves the token usable or only asks for a new one; false with the server's
    // refusal (or the call's failure) as the error.
    virtual bool inspectResponse(const std::shared_ptr<VTRHttpResponse>& response,
                                 std::shared_ptr<Error>* error) = 0;
};

}  // namespace objc
}  // namespace vantor
