// Where a host's browser reports its navigations while the library waits for an authorisation code.
// Handed to the host by IOAuthCodeGrantSource::requestAuthorizationCode without a reference of its own:
// a host that uses it after that call returns retains it. Any thread. The operations follow IRef's in
// this order.
#pragma once

#include <vantor/foundation/RCode.h>
#include <vantor/types/ITypes.h>

namespace vantor {
namespace auth {

class IOAuthCodeGrantConsumer : public types::IRef {
public:
    // Called before each navigation the browser is about to make, the first one included: 2000 lets the
    // browser load uri; 2014 tells it to stop and close, since the redirect address was reached (the
    // sign-in then goes on or fails by itself) or the address could not be looked at.
    virtual RCode inspectNavigation(const char* uri) = 0;
    // The host could not obtain the grant (2028 when the user gave up, 2020 when it may not sign in
    // interactively): the sign-in fails with that code; a code that is no failure counts as 2001.
    virtual void grantAcquisitionFailure(RCode code) = 0;
};

}  // namespace auth
}  // namespace vantor
