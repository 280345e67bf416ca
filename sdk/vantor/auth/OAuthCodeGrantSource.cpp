/*
 * Bridges a code-grant request to the host delegate inside guardVoidCall: the library's consumer
 * goes into a RefPtr, makeOver wraps it as a VTRAuthCodeGrantConsumerImpl, and that wrapper
 * reaches the delegate with the authorisation URI.
 */
#include "vantor/auth/OAuthCodeGrantSource.h"

#include <vantor/foundation/RCode.h>

#include <utility>

#include "endpoint/sdk/api/BoundaryGuard.h"
#include "vantor/objc/BindingValues.h"
#include "vantor/objc/ObjectMaking.h"
#include "vantor/objc/VTRAuthCodeGrantConsumerImpl.h"

namespace vantor::auth {

OAuthCodeGrantSource::OAuthCodeGrantSource(std::shared_ptr<objc::VTRAuthCodeGrantSource> delegate)
    : _delegate(std::move(delegate)) {}

void OAuthCodeGrantSource::requestAuthorizationCode(const char* authorizationUri,
                                                    IOAuthCodeGrantConsumer* consumer) {
    endpoint::sdk::api::guardVoidCall("VTRAuthCodeGrantSource::requestAuthorizationCode", [&] {
        types::RefPtr<IOAuthCodeGrantConsumer> held;
        held.reset(consumer);
        std::shared_ptr<objc::VTRAuthCodeGrantConsumerImpl> made;
        if (objc::makeOver(made, std::move(held), objc::VTRAuthCodeGrantConsumerImpl::kMissing)
                ._isQDResultError()) {
            // When the wrapper cannot be made, the library's consumer fails the grant directly
            // with kRCodeOutOfMemory and the delegate is never called; a null consumer gets no
            // answer.
            if (consumer != nullptr) {
                consumer->grantAcquisitionFailure(kRCodeOutOfMemory);
            }
            return;
        }
        // authorizationUri goes through textOf into the binding's text value before it reaches the
        // delegate.
        _delegate->requestAuthorizationCode(objc::textOf(authorizationUri), made);
    });
}

}  // namespace vantor::auth
