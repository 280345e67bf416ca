// Where a host answers the library's request for a user name and password (the password grant).
// Handed to the host by ICredentialsSource::requestCredentials without a reference of its own: a host
// that answers after that call returns retains it. Any thread. The operations follow IRef's in this
// order.
#pragma once

#include <vantor/foundation/RCode.h>
#include <vantor/types/ITypes.h>

namespace vantor {
namespace auth {

class ICredentialsConsumer : public types::IRef {
public:
    // The credentials to sign in with, UTF-8; a null text fails the sign-in. The library keeps the
    // password in wiped memory only.
    virtual void acceptCredentials(const char* userName, const char* password) = 0;
    // The host has none: the sign-in fails with that code; a code that is no failure counts as 2001.
    virtual void credentialsNotAvailable(RCode code) = 0;
};

}  // namespace auth
}  // namespace vantor
