// An OAuth authoriser: hands out token agents, signing in or refreshing when it has no valid token,
// hands out and revokes its authorisation state, and tells delegates when that state changes. Made by
// the factories of vantor/auth/Auth.h; reference counted; any thread. The operations follow IRef's in
// this order.
#pragma once

#include <vantor/auth/IHttpAuthUpdateListener.h>
#include <vantor/auth/IHttpTokenAgent.h>
#include <vantor/auth/IHttpTokenConsumer.h>
#include <vantor/auth/IOAuthRevokeHandler.h>
#include <vantor/foundation/RCode.h>
#include <vantor/types/ITypes.h>

namespace vantor {
namespace auth {

class IHttpAuthorizer : public types::IRef {
public:
    // consumer hears of a token agent or a failure, during this call or later: 2000. 2005 for a null
    // consumer, 2007 once the library run the authoriser was made in has ended.
    virtual RCode requestTokenAgent(IHttpTokenConsumer* consumer) = 0;
    // The state to persist (the refresh token, never the access token): 2000 with one reference for the
    // caller; 2008 while there is none. The bytes are wiped when the last reference goes.
    virtual RCode getPersistentState(types::IMemBlock*& state) = 0;
    // Revokes the tokens at the server; handler hears the outcome: 2000. 2005 for a null handler, 2035
    // when revoked already, 2007 once the library run the authoriser was made in has ended. A revoke
    // accepted runs to its end also when the host lets go of the authoriser before, so the host keeps
    // handler until it has heard.
    virtual RCode revoke(IOAuthRevokeHandler* handler) = 0;
    // listener hears of every change of the state from now on: 2000; 2009 when it was added already,
    // 2005 for a null one. The host keeps it alive until it has removed it or released the authoriser's
    // last reference, which removes the delegates still added.
    virtual RCode addDelegate(IHttpAuthUpdateListener* listener) = 0;
    // 2000 once a call of the listener under way on another thread has returned, so that the host may
    // free it then (call it holding no lock the listener takes); 2008 for a listener that was not added
    // (or null).
    virtual RCode removeDelegate(IHttpAuthUpdateListener* listener) = 0;
};

}  // namespace auth
}  // namespace vantor
