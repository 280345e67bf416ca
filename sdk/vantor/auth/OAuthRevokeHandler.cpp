/*
 * Passes the one outcome of a revoke to the host delegate inside guardVoidCall and then leaves the
 * CallbackStore; self from shared_from_this keeps the handler alive until leave has returned.
 */
#include "vantor/auth/OAuthRevokeHandler.h"

#include <utility>

#include "endpoint/sdk/api/BoundaryGuard.h"
#include "vantor/objc/VTRError.h"

namespace vantor::auth {

OAuthRevokeHandler::OAuthRevokeHandler(std::shared_ptr<objc::VTRAuthRevokeHandler> delegate,
                                       std::shared_ptr<CallbackStore> store)
    : _delegate(std::move(delegate)), _store(std::move(store)) {}

void OAuthRevokeHandler::onRevokeReceived() {
    // Leaving the store may release the last other reference.
    const std::shared_ptr<OAuthRevokeHandler> self = shared_from_this();
    endpoint::sdk::api::guardVoidCall("VTRAuthRevokeHandler::onRevokeReceived",
                                      [&] { _delegate->onRevokeReceived(); });
    // leave comes after the guarded call, so the handler leaves the store whichever way the
    // delegate call ended.
    CallbackStore::leave(_store, this);
}

void OAuthRevokeHandler::onRevokeFailure(types::IResult* failure) {
    const std::shared_ptr<OAuthRevokeHandler> self = shared_from_this();
    // A null failure reaches no delegate, but the handler still leaves the store below, so nothing
    // stays kept after its one callback.
    if (failure != nullptr) {
        endpoint::sdk::api::guardVoidCall("VTRAuthRevokeHandler::onRevokeFailure", [&] {
            _delegate->onRevokeFailure(objc::VTRError::errorWithRCode(failure->code()));
        });
    }
    CallbackStore::leave(_store, this);
}

}  // namespace vantor::auth
