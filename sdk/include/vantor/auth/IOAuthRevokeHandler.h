// A host's callback for the one outcome of IHttpAuthorizer::revoke. Not reference counted: the host
// owns it and keeps it alive until one of the two operations has run. Called on the library thread
// that learns the outcome. The operations follow the destructor in this order.
#pragma once

#include <vantor/types/ITypes.h>

namespace vantor {
namespace auth {

class IOAuthRevokeHandler {
public:
    virtual ~IOAuthRevokeHandler() {}
    // The server revoked the tokens.
    virtual void onRevokeReceived() = 0;
    // The revocation failed; failure is valid for the call (retain it to keep it).
    virtual void onRevokeFailure(types::IResult* failure) = 0;
};

}  // namespace auth
}  // namespace vantor
