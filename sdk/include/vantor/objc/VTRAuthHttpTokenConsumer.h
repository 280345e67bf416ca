// The protocol of a host object that receives the outcome of VTRAuthHttpAuthorizer::requestTokenAgent.
// Retained until it has had one of its two calls. Called during requestTokenAgent when a valid token is
// at hand, else on the library thread that ends the sign-in or refresh.
#pragma once

#include <vantor/objc/Error.h>
#include <vantor/objc/VTRAuthHttpTokenAgent.h>

#include <memory>

namespace vantor {
namespace objc {

class VTRAuthHttpTokenConsumer {
public:
    virtual ~VTRAuthHttpTokenConsumer() = default;
    virtual void acceptTokenAgent(const std::shared_ptr<VTRAuthHttpTokenAgent>& agent) = 0;
    // No token could be had: an error object carrying the public code.
    virtual void authorizationFailed(const std::shared_ptr<Error>& error) = 0;
};

}  // namespace objc
}  // namespace vantor
