// The protocol of a host object that receives the outcome of VTRAuthHttpAuthorizer::revoke. Retained
// until it has had one of its two calls. Called on the library thread that learns the outcome.
#pragma once

#include <vantor/objc/Error.h>

#include <memory>

namespace vantor {
namespace objc {

class VTRAuthRevokeHandler {
public:
    virtual ~VTRAuthRevokeHandler() = default;
    // The server revoked the tokens.
    virtual void onRevokeReceived() = 0;
    // The revocation failed: an error object carrying the public code.
    virtual void onRevokeFailure(const std::shared_ptr<Error>& error) = 0;
};

}  // namespace objc
}  // namespace vantor
