/*
 * Forwards the credentials store's prompt to the credentials-UI service: the key's scheme and
 * qualifier and the address go as C strings, and the service's result comes back unchanged.
 */
#include "sockets/jinet/interface/JCredUiAdapter.h"

namespace sockets::jinet {

QDResult JCredUiAdapter::acquireCredentials(const JCredentialsKey& realmKey, const QDString& address,
                                            JCredentials& credentials, bool* persist) {
    return service_->showCredentialsRequest(realmKey.getScheme().c_str(), realmKey.getQualifier().c_str(),
                                            address.c_str(), credentials, persist);
}

void JCredUiAdapter::cancel() {
    // No request state is kept here, so cancelling is left entirely to the service.
    service_->cancelCredentialsRequest();
}

}  // namespace sockets::jinet
