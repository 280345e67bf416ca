/*
 * Sets up an HTTPS detector that sends CONNECT to the target's port 80 as a transparent proxy,
 * ranked 160 before bonuses. Its stage failures are sorted three ways: a not-found result becomes
 * an unverified direct candidate on port 80, an authentication error an unverified candidate, and
 * anything else a failure.
 */
#include "sockets/jinet/detect/JHttpsTransparentProxyDetector.h"

#include "qdrt/core/QDResultCode.h"
#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/protocol/JPlanBuilder.h"

namespace sockets::jinet {

JHttpsTransparentProxyDetector::JHttpsTransparentProxyDetector(const Record& record, bool byName,
                                                               bool useIpv6)
    : JHttpsHttpProxyDetectorBase(record) {
    spec_->type = eConnectionTransparentProxy;
    // The spec names the tunnel's far end, 443, while getPort reports the port the proxy listens
    // on.
    spec_->port = kTlsPort;
    setRank(JSpecRank::withBonus(JSpecRank(160), byName, useIpv6));
}

void JHttpsTransparentProxyDetector::buildConnectStages(JPlanBuilder& builder) {
    builder.buildTransparentProxyPlan(nullptr, this);
}

uint16_t JHttpsTransparentProxyDetector::getPort() const {
    return kPlainPort;
}

void JHttpsTransparentProxyDetector::onStagesFailed(QDResult result) {
    // Not found means port 80 answered without tunnelling, so the target is still reachable
    // directly there.
    if (result.getCode() == QDError::eNotFound) {
        // Cleared first because succeedAsDirectOnPlainPort reports the candidate straight away.
        extra_->verified = false;
        succeedAsDirectOnPlainPort();
        return;
    }
    succeedUnverifiedOnAuthError(result);
}

}  // namespace sockets::jinet
