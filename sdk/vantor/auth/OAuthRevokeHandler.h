// A host's VTRAuthRevokeHandler as the public revoke handler of one revoke: a failure becomes the error
// object of its public code. Retains the delegate; kept by the authoriser object's CallbackStore until
// its one callback, after which it leaves the store. Until then it keeps the store too: a revoke runs to
// its end when the host lets go of the authoriser object, and the library still calls this wrapper and
// those of token requests still waiting. Called on the library thread that learns the outcome.
#pragma once

#include <vantor/auth/IOAuthRevokeHandler.h>
#include <vantor/objc/VTRAuthRevokeHandler.h>

#include <memory>

#include "vantor/auth/CallbackStore.h"
#include "vantor/auth/ICallback.h"

namespace vantor::auth {

class OAuthRevokeHandler : public IOAuthRevokeHandler,
                           public ICallback,
                           public std::enable_shared_from_this<OAuthRevokeHandler> {
public:
    // The fixed text of a missing delegate.
    static constexpr char kMissing[] = "The revoke handler is nil";

    OAuthRevokeHandler(std::shared_ptr<objc::VTRAuthRevokeHandler> delegate,
                       std::shared_ptr<CallbackStore> store);

    void onRevokeReceived() override;
    // Nothing reaches the delegate for a null failure.
    void onRevokeFailure(types::IResult* failure) override;

private:
    // Leaves the store and lets go of it once the delegate has heard.
    void leave();

    const std::shared_ptr<objc::VTRAuthRevokeHandler> _delegate;  // never null
    const std::weak_ptr<CallbackStore> _store;
    // Held until the one callback, which alone touches it; a store that keeps this wrapper after an
    // answer during the revoke call then holds no cycle.
    std::shared_ptr<CallbackStore> _storeHeld;
};

}  // namespace vantor::auth
