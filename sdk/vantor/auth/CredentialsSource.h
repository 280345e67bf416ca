// A host's VTRAuthCredentialsSource as the public credentials source of a password-grant authoriser:
// each request reaches the delegate with a VTRAuthCredentialsConsumer over the library's consumer.
// Reference counted; retains the delegate. Called on the thread that starts the sign-in.
#pragma once

#include <vantor/auth/ICredentialsSource.h>
#include <vantor/objc/VTRAuthCredentialsSource.h>

#include <memory>

#include "endpoint/sdk/api/types/RefCounted.h"

namespace vantor::auth {

class CredentialsSource : public endpoint::sdk::api::types::RefCounted<ICredentialsSource> {
public:
    // The fixed text of a missing delegate.
    static constexpr char kMissing[] = "The credentials source is nil";

    explicit CredentialsSource(std::shared_ptr<objc::VTRAuthCredentialsSource> delegate);

    // A consumer object that cannot be made tells consumer that no credentials come (2002).
    void requestCredentials(const char* scope, ICredentialsConsumer* consumer) override;

private:
    const std::shared_ptr<objc::VTRAuthCredentialsSource> _delegate;  // never null
};

}  // namespace vantor::auth
