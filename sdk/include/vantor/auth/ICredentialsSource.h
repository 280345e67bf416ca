// The source of a user name and password for the password grant. Made from a host's own source by
// vantor::auth::custom::createCustomCredentialsSourceAdapter. The operations follow IRef's.
#pragma once

#include <vantor/types/ITypes.h>

namespace vantor {
namespace auth {

class ICredentialsConsumer;

class ICredentialsSource : public types::IRef {
public:
    // Called on the thread that starts the sign-in, with the authoriser's scope: answer consumer, at
    // once or later (see ICredentialsConsumer for how long it lives).
    virtual void requestCredentials(const char* scope, ICredentialsConsumer* consumer) = 0;
};

}  // namespace auth
}  // namespace vantor
