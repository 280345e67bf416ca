/*
 * Sets up a JEDI detector that connects straight to the target on the spec's port, ranked 180
 * before bonuses, verified by the JEDI ping.
 */
#include "sockets/jinet/detect/JJediDirectDetectorOther.h"

#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/protocol/JPlanBuilder.h"

namespace sockets::jinet {

JJediDirectDetectorOther::JJediDirectDetectorOther(uint32_t preferImitationTls, const Record& record,
                                                   bool byName, bool useIpv6)
    : JLinearJediDetectorBase(preferImitationTls, record) {
    spec_->type = eConnectionSsl;
    extra_->verified = true;
    setRank(JSpecRank::withBonus(JSpecRank(180), byName, useIpv6));
}

void JJediDirectDetectorOther::buildConnectStages(JPlanBuilder& builder) {
    // The constructor's SSL type is provisional: this runs from start, after config_ has been
    // checked, so the product switch is read here and decides between SSL and direct.
    spec_->type = productSwitchB() ? eConnectionSsl : eConnectionDirect;
    builder.buildDirectPlan();
}

}  // namespace sockets::jinet
