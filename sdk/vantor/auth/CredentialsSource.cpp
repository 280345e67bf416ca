/*
 * Bridges a credentials request to the host delegate inside guardVoidCall: the library's consumer
 * goes into a RefPtr, makeOver wraps it as a VTRAuthCredentialsConsumerImpl, and that wrapper
 * reaches the delegate with the scope.
 */
#include "vantor/auth/CredentialsSource.h"

#include <vantor/foundation/RCode.h>

#include <utility>

#include "endpoint/sdk/api/BoundaryGuard.h"
#include "vantor/objc/BindingValues.h"
#include "vantor/objc/ObjectMaking.h"
#include "vantor/objc/VTRAuthCredentialsConsumerImpl.h"

namespace vantor::auth {

CredentialsSource::CredentialsSource(std::shared_ptr<objc::VTRAuthCredentialsSource> delegate)
    : _delegate(std::move(delegate)) {}

void CredentialsSource::requestCredentials(const char* scope, ICredentialsConsumer* consumer) {
    endpoint::sdk::api::guardVoidCall("VTRAuthCredentialsSource::requestCredentials", [&] {
        types::RefPtr<ICredentialsConsumer> held;
        held.reset(consumer);
        std::shared_ptr<objc::VTRAuthCredentialsConsumerImpl> made;
        if (objc::makeOver(made, std::move(held), objc::VTRAuthCredentialsConsumerImpl::kMissing)
                ._isQDResultError()) {
            // When the wrapper cannot be made, the library's consumer is answered directly with
            // kRCodeNullPointer and the delegate is never called; a null consumer gets no answer
            // at all.
            if (consumer != nullptr) {
                consumer->credentialsNotAvailable(kRCodeNullPointer);
            }
            return;
        }
        // scope is turned into the binding's text value by textOf before it reaches the delegate
        // together with the wrapper.
        _delegate->requestCredentials(objc::textOf(scope), made);
    });
}

}  // namespace vantor::auth
