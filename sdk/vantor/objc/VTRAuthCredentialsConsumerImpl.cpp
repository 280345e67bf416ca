/*
 * Forwards the binding's credentials consumer calls, either the credentials or their absence, to
 * the public consumer it holds; nothing is reported back to the caller.
 */
#include "vantor/objc/VTRAuthCredentialsConsumerImpl.h"

#include <utility>

#include "vantor/objc/BindingValues.h"
#include "vantor/objc/VTRError.h"

namespace vantor::objc {

VTRAuthCredentialsConsumerImpl::VTRAuthCredentialsConsumerImpl(
    vantor::types::RefPtr<vantor::auth::ICredentialsConsumer> consumer)
    : _consumer(std::move(consumer)) {}

void VTRAuthCredentialsConsumerImpl::acceptCredentials(const std::optional<std::string>& userName,
                                                       const std::optional<std::string>& password) {
    _consumer->acceptCredentials(cStringOf(userName), cStringOf(password));
}

void VTRAuthCredentialsConsumerImpl::credentialsNotAvailable(const std::shared_ptr<Error>& error) {
    // VTRError::resultWithNSError turns the binding error into the result code the public consumer
    // takes.
    _consumer->credentialsNotAvailable(VTRError::resultWithNSError(error));
}

}  // namespace vantor::objc
