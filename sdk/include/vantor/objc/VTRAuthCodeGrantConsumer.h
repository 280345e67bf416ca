// Where a host's browser reports its navigations while the library waits for an authorisation code
// (vantor::auth::IOAuthCodeGrantConsumer). Holds one reference to the public consumer, so a host may use
// it later on any thread.
#pragma once

#include <vantor/auth/IOAuthCodeGrantConsumer.h>
#include <vantor/objc/Error.h>

#include <memory>
#include <optional>
#include <string>

namespace vantor {
namespace objc {

class VTRAuthCodeGrantConsumer {
public:
    virtual ~VTRAuthCodeGrantConsumer() = default;
    // The public consumer, without a reference of its own: valid while this object lives.
    virtual vantor::auth::IOAuthCodeGrantConsumer* get() const = 0;
    // Before each navigation: true lets the browser load uri; false with 2014 in error tells it to stop,
    // since the redirect address was reached. Empties error first.
    virtual bool inspectNavigation(const std::optional<std::string>& uri, std::shared_ptr<Error>* error) = 0;
    // The host could not obtain the grant: the sign-in fails with the error's code (2028 when the user gave
    // up, 2020 when it may not sign in interactively; 2001 for none or no failure code).
    virtual void grantAcquisitionFailure(const std::shared_ptr<Error>& error) = 0;
};

}  // namespace objc
}  // namespace vantor
