// The protocol of a host's source of a user name and password for the password grant. The authoriser
// object retains it.
#pragma once

#include <vantor/objc/VTRAuthCredentialsConsumer.h>

#include <memory>
#include <optional>
#include <string>

namespace vantor {
namespace objc {

class VTRAuthCredentialsSource {
public:
    virtual ~VTRAuthCredentialsSource() = default;
    // Called on the thread that starts the sign-in, with the authoriser's scope: answer consumer, at once
    // or later.
    virtual void requestCredentials(const std::optional<std::string>& scope,
                                    const std::shared_ptr<VTRAuthCredentialsConsumer>& consumer) = 0;
};

}  // namespace objc
}  // namespace vantor
