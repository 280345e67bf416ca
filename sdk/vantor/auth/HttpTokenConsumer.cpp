/*
 * Turns the one answer to a token request into a delegate call, an agent wrapped by makeOver or a
 * failure turned into an error object, and then leaves the CallbackStore; self from
 * shared_from_this keeps the wrapper alive until leave returns.
 */
#include "vantor/auth/HttpTokenConsumer.h"

#include <utility>

#include "endpoint/sdk/api/BoundaryGuard.h"
#include "endpoint/sdk/api/types/ResultCodeMapping.h"
#include "vantor/objc/ObjectMaking.h"
#include "vantor/objc/VTRAuthHttpTokenAgentImpl.h"
#include "vantor/objc/VTRError.h"

namespace vantor::auth {

HttpTokenConsumer::HttpTokenConsumer(std::shared_ptr<objc::VTRAuthHttpTokenConsumer> delegate,
                                     std::shared_ptr<CallbackStore> store)
    : _delegate(std::move(delegate)), _store(std::move(store)) {}

void HttpTokenConsumer::acceptTokenAgent(IHttpTokenAgent* agent) {
    // Leaving the store may release the last other reference.
    const std::shared_ptr<HttpTokenConsumer> self = shared_from_this();
    endpoint::sdk::api::guardVoidCall("VTRAuthHttpTokenConsumer::acceptTokenAgent", [&] {
        types::RefPtr<IHttpTokenAgent> held;
        held.reset(agent);
        std::shared_ptr<objc::VTRAuthHttpTokenAgentImpl> made;
        const QDResult result =
            objc::makeOver(made, std::move(held), objc::VTRAuthHttpTokenAgentImpl::kMissing);
        // The branch tests made, not result, so the delegate gets either the wrapper or the
        // failure of makeOver's result, never both.
        if (made == nullptr) {
            _delegate->authorizationFailed(objc::VTRError::errorWithQDResult(result));
        } else {
            _delegate->acceptTokenAgent(made);
        }
    });
    // leave runs after the guarded call has returned, so the wrapper leaves the store whichever
    // way the delegate was reached.
    CallbackStore::leave(_store, this);
}

void HttpTokenConsumer::authorizationFailed(types::IResult* failure) {
    const std::shared_ptr<HttpTokenConsumer> self = shared_from_this();
    // A null failure reaches no delegate, but the wrapper still leaves the store below, so it is
    // not kept past its one callback.
    if (failure != nullptr) {
        endpoint::sdk::api::guardVoidCall("VTRAuthHttpTokenConsumer::authorizationFailed", [&] {
            _delegate->authorizationFailed(objc::VTRError::errorWithRCode(failure->code()));
        });
    }
    CallbackStore::leave(_store, this);
}

}  // namespace vantor::auth
