/*
 * Shared handling for HTTPS detectors that go through an HTTP proxy: the proxy's response fills
 * the extra, and an authentication error becomes a candidate.
 */
#include "sockets/jinet/detect/JHttpsHttpProxyDetectorBase.h"

#include "qdrt/core/QDResultCode.h"

namespace sockets::jinet {

void JHttpsHttpProxyDetectorBase::handleResponse(const jhttp::JHttpResponse& response) {
    extra_->assignFromResponse(response);
}

void JHttpsHttpProxyDetectorBase::succeedUnverifiedOnAuthError(const QDResult& result) {
    if (result.getCode() == QDNetworkError::eAuthError) {
        // The flag is cleared before succeed() so the reported candidate is already marked
        // unverified.
        extra_->verified = false;
        succeed();
        return;
    }
    failKeepingConnection();
}

}  // namespace sockets::jinet
