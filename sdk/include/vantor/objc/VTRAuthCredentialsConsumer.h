// Where a host of the object binding answers the library's request for a user name and password
// (vantor::auth::ICredentialsConsumer). Holds one reference to the public consumer, so a host may answer
// later on any thread.
#pragma once

#include <vantor/auth/ICredentialsConsumer.h>
#include <vantor/objc/Error.h>

#include <memory>
#include <optional>
#include <string>

namespace vantor {
namespace objc {

class VTRAuthCredentialsConsumer {
public:
    virtual ~VTRAuthCredentialsConsumer() = default;
    // The public consumer, without a reference of its own: valid while this object lives.
    virtual vantor::auth::ICredentialsConsumer* get() const = 0;
    // The credentials to sign in with; a missing text fails the sign-in.
    virtual void acceptCredentials(const std::optional<std::string>& userName,
                                   const std::optional<std::string>& password) = 0;
    // The host has none: the sign-in fails with the error's code (2001 for none or no failure code).
    virtual void credentialsNotAvailable(const std::shared_ptr<Error>& error) = 0;
};

}  // namespace objc
}  // namespace vantor
