/*
 * Sets up an HTTPS detector that connects straight to the target on the port already in the spec,
 * as an SSL connection ranked 180 before the name and IPv6 bonus.
 */
#include "sockets/jinet/detect/JHttpsDirectDetectorOther.h"

#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/protocol/JPlanBuilder.h"

namespace sockets::jinet {

JHttpsDirectDetectorOther::JHttpsDirectDetectorOther(const Record& record, bool byName, bool useIpv6)
    : JLinearHttpsDetectorBase(record) {
    spec_->type = eConnectionSsl;
    setRank(JSpecRank::withBonus(JSpecRank(180), byName, useIpv6));
}

void JHttpsDirectDetectorOther::buildConnectStages(JPlanBuilder& builder) {
    // The TLS connector is added afterwards by JLinearHttpsDetectorBase::buildPlan when the target
    // calls for TLS.
    builder.buildDirectPlan();
}

}  // namespace sockets::jinet
