// The protocol of a host object that hears when an authoriser object's state changes, the moment at
// which its persisted state changes. The authoriser object retains it until it is removed. Called on
// the library thread that handled the token response.
#pragma once

#include <memory>

namespace vantor {
namespace objc {

class VTRAuthHttpAuthorizer;

class VTRAuthHttpAuthorizerDelegate {
public:
    virtual ~VTRAuthHttpAuthorizerDelegate() = default;
    // The state of authorizer changed: a host that stores it asks for it again.
    virtual void handleAuthUpdate(const std::shared_ptr<VTRAuthHttpAuthorizer>& authorizer) = 0;
};

}  // namespace objc
}  // namespace vantor
