/*
 * Sets up a JEDI detector that connects straight to the target's port 443 as SSL, ranked 200
 * before bonuses, and verifies the candidate with the JEDI ping.
 */
#include "sockets/jinet/detect/JJediDirectDetector443.h"

#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/protocol/JPlanBuilder.h"

namespace sockets::jinet {

JJediDirectDetector443::JJediDirectDetector443(uint32_t preferImitationTls, const Record& record, bool byName,
                                               bool useIpv6)
    : JLinearJediDetectorBase(preferImitationTls, record) {
    spec_->type = eConnectionSsl;
    spec_->port = kTlsPort;
    // With verified set, start puts ping into the target and JLinearJediDetectorBase::buildPlan
    // appends the JEDI ping test.
    extra_->verified = true;
    setRank(JSpecRank::withBonus(JSpecRank(200), byName, useIpv6));
}

void JJediDirectDetector443::buildConnectStages(JPlanBuilder& builder) {
    builder.buildDirectPlan();
}

}  // namespace sockets::jinet
