// A host's callback for the outcome of IHttpAuthorizer::requestTokenAgent. Not reference counted: the
// host owns it and keeps it alive until one of the two operations has run. Called during
// requestTokenAgent when a valid token is at hand, else on the library thread that ends the sign-in or
// refresh. The operations follow the destructor in this order.
#pragma once

#include <vantor/types/ITypes.h>

namespace vantor {
namespace auth {

class IHttpTokenAgent;

class IHttpTokenConsumer {
public:
    virtual ~IHttpTokenConsumer() {}
    // A token agent, valid for the call (retain it to keep it).
    virtual void acceptTokenAgent(IHttpTokenAgent* agent) = 0;
    // No token could be had; failure is valid for the call (retain it to keep it).
    virtual void authorizationFailed(types::IResult* failure) = 0;
};

}  // namespace auth
}  // namespace vantor
