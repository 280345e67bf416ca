// A host's callback that hears when an authoriser has taken over new tokens, the moment at which its
// persisted state changes. Not reference counted: the host owns it and keeps it alive until it has
// removed it from the authoriser. Called on the library thread that handled the token response. The
// operations follow the destructor in this order.
#pragma once

namespace vantor {
namespace auth {

class IHttpAuthUpdateListener {
public:
    virtual ~IHttpAuthUpdateListener() {}
    // The authorisation state changed: a host that stores it asks for it again.
    virtual void handleAuthUpdate() = 0;
};

}  // namespace auth
}  // namespace vantor
