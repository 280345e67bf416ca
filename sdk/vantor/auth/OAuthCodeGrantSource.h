// A host's VTRAuthCodeGrantSource as the public code-grant source of an authorisation-code authoriser:
// each request reaches the delegate with a VTRAuthCodeGrantConsumer over the library's consumer.
// Reference counted; retains the delegate. Called synchronously on the thread that starts the sign-in.
#pragma once

#include <vantor/auth/IOAuthCodeGrantSource.h>
#include <vantor/objc/VTRAuthCodeGrantSource.h>

#include <memory>

#include "endpoint/sdk/api/types/RefCounted.h"

namespace vantor::auth {

class OAuthCodeGrantSource : public endpoint::sdk::api::types::RefCounted<IOAuthCodeGrantSource> {
public:
    // The fixed text of a missing delegate.
    static constexpr char kMissing[] = "The code grant source is nil";

    explicit OAuthCodeGrantSource(std::shared_ptr<objc::VTRAuthCodeGrantSource> delegate);

    // A consumer object that cannot be made fails the grant (2004).
    void requestAuthorizationCode(const char* authorizationUri, IOAuthCodeGrantConsumer* consumer) override;

private:
    const std::shared_ptr<objc::VTRAuthCodeGrantSource> _delegate;  // never null
};

}  // namespace vantor::auth
