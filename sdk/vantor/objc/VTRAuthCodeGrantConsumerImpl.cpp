/*
 * Forwards the binding's code-grant consumer calls to the public consumer it holds, converting
 * optional text to C strings and binding errors to result codes.
 */
#include "vantor/objc/VTRAuthCodeGrantConsumerImpl.h"

#include <utility>

#include "vantor/objc/BindingCall.h"
#include "vantor/objc/BindingValues.h"

namespace vantor::objc {

VTRAuthCodeGrantConsumerImpl::VTRAuthCodeGrantConsumerImpl(
    vantor::types::RefPtr<vantor::auth::IOAuthCodeGrantConsumer> consumer)
    : _consumer(std::move(consumer)) {}

bool VTRAuthCodeGrantConsumerImpl::inspectNavigation(const std::optional<std::string>& uri,
                                                     std::shared_ptr<Error>* error) {
    clearError(error);
    return bindingCall<bool>("VTRAuthCodeGrantConsumer::inspectNavigation", error, [&] {
        const RCode code = _consumer->inspectNavigation(cStringOf(uri));
        // Only codes above kRCodeSuccess count as failure; success and any lower code answer true
        // with no error stored.
        if (code > kRCodeSuccess) {
            storeError(error, code);
            return false;
        }
        return true;
    });
}

void VTRAuthCodeGrantConsumerImpl::grantAcquisitionFailure(const std::shared_ptr<Error>& error) {
    // The binding error is converted into a result code before the public consumer hears of the
    // failure.
    _consumer->grantAcquisitionFailure(VTRError::resultWithNSError(error));
}

}  // namespace vantor::objc
