/*
 * Fixes the spec to an SSL connection on the TLS port, with rank 200 plus the by-name and IPv6
 * bonus, then builds a direct plan.
 */
#include "sockets/jinet/detect/JHttpsDirectDetector443.h"

#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/protocol/JPlanBuilder.h"

namespace sockets::jinet {

JHttpsDirectDetector443::JHttpsDirectDetector443(const Record& record, bool byName, bool useIpv6)
    : JLinearHttpsDetectorBase(record) {
    spec_->type = eConnectionSsl;
    spec_->port = kTlsPort;
    setRank(JSpecRank::withBonus(JSpecRank(200), byName, useIpv6));
}

void JHttpsDirectDetector443::buildConnectStages(JPlanBuilder& builder) {
    builder.buildDirectPlan();
}

}  // namespace sockets::jinet
