// A host's VTRAuthRevokeHandler as the public revoke handler of one revoke: a failure becomes the error
// object of its public code. Retains the delegate; kept by the authoriser object's CallbackStore, and
// keeps it, until its one callback, after which it leaves the store (see CallbackStore::leave). Called
// on the library thread that learns the outcome.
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
    const std::shared_ptr<objc::VTRAuthRevokeHandler> _delegate;  // never null
    std::shared_ptr<CallbackStore> _store;  // until the one callback, which alone touches it
};

}  // namespace vantor::auth
