#include "sockets/jinet/interface/JCredUiAdapter.h"

namespace sockets::jinet {

QDResult JCredUiAdapter::acquireCredentials(const JCredentialsKey& key, JCredentials& credentials,
                                            bool* persist) {
    return service_->showCredentialsRequest(key.getScheme().c_str(), key.getQualifier().c_str(), credentials,
                                            persist);
}

void JCredUiAdapter::cancel() {
    service_->cancelCredentialsRequest();
}

}  // namespace sockets::jinet
