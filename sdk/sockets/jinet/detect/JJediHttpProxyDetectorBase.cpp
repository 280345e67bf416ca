/*
 * Shared handling for JEDI detectors behind an HTTP proxy: the response fills the extra, and an
 * authentication error is reported as success.
 */
#include "sockets/jinet/detect/JJediHttpProxyDetectorBase.h"

#include "qdrt/core/QDResultCode.h"

namespace sockets::jinet {

void JJediHttpProxyDetectorBase::handleResponse(const jhttp::JHttpResponse& response) {
    extra_->assignFromResponse(response);
}

void JJediHttpProxyDetectorBase::succeedOnAuthError(const QDResult& result) {
    if (result.getCode() == QDNetworkError::eAuthError) {
        // Unlike the HTTPS variant, the verified flag is not touched here.
        succeed();
        return;
    }
    failKeepingConnection();
}

}  // namespace sockets::jinet
