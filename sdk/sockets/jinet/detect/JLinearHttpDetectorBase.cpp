/*
 * Plain-HTTP family: the class's connect stages first, then an HTTP ping when the candidate is to
 * be verified and no HTTP proxy is in the spec. The proxy's response fills the extra, and an
 * authentication error becomes an unverified candidate.
 */
#include "sockets/jinet/detect/JLinearHttpDetectorBase.h"

#include "qdrt/core/QDResultCode.h"
#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/protocol/JPlanBuilder.h"

namespace sockets::jinet {

void JLinearHttpDetectorBase::onStagesFailed(QDResult result) {
    if (result.getCode() == QDNetworkError::eAuthError) {
        // Cleared before succeed so the candidate is reported unverified.
        extra_->verified = false;
        succeed();
        return;
    }
    failKeepingConnection();
}

void JLinearHttpDetectorBase::handleResponse(const jhttp::JHttpResponse& response) {
    extra_->assignFromResponse(response);
}

void JLinearHttpDetectorBase::buildPlan(JPlanBuilder& builder) {
    buildConnectStages(builder);
    // With an HTTP proxy the request goes through the proxy itself, so a verified candidate behind
    // it gets no extra ping stage.
    if (extra_->verified && spec_->proxy.kind != eProxyHttp) {
        builder.appendHttpPingTest(this);
    }
}

}  // namespace sockets::jinet
