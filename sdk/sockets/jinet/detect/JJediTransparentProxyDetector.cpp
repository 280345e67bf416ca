/*
 * Sets up a JEDI detector that sends CONNECT to the target's port 80 as a transparent proxy,
 * ranked 160 before bonuses. A not-found failure turns into a direct candidate on port 80, an
 * authentication error into a candidate, and anything else into a failure.
 */
#include "sockets/jinet/detect/JJediTransparentProxyDetector.h"

#include "qdrt/core/QDResultCode.h"
#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/protocol/JPlanBuilder.h"

namespace sockets::jinet {

JJediTransparentProxyDetector::JJediTransparentProxyDetector(uint32_t preferImitationTls,
                                                             const Record& record, bool byName, bool useIpv6)
    : JJediHttpProxyDetectorBase(preferImitationTls, record) {
    spec_->type = eConnectionTransparentProxy;
    // The spec keeps the tunnel's far end, 443, while getPort returns the proxy's listening port,
    // 80.
    spec_->port = kTlsPort;
    setRank(JSpecRank::withBonus(JSpecRank(160), byName, useIpv6));
}

void JJediTransparentProxyDetector::buildConnectStages(JPlanBuilder& builder) {
    builder.buildTransparentProxyPlan(nullptr, this);
}

uint16_t JJediTransparentProxyDetector::getPort() const {
    return kPlainPort;
}

void JJediTransparentProxyDetector::onStagesFailed(QDResult result) {
    // Port 80 answered but did not tunnel; the verified flag is left unchanged, unlike the HTTPS
    // variant.
    if (result.getCode() == QDError::eNotFound) {
        succeedAsDirectOnPlainPort();
        return;
    }
    // Authentication errors succeed; every other result fails without aborting the connect
    // manager.
    succeedOnAuthError(result);
}

}  // namespace sockets::jinet
