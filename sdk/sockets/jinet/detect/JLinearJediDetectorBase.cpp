/*
 * JEDI family: connect stages, then the TLS connector when the target asks for TLS, then the JEDI
 * ping for candidates to be verified.
 */
#include "sockets/jinet/detect/JLinearJediDetectorBase.h"

#include "sockets/jinet/protocol/JPlanBuilder.h"

namespace sockets::jinet {

JLinearJediDetectorBase::JLinearJediDetectorBase(uint32_t preferImitationTls, const Record& record)
    : JLinearDetectorBase(record), preferImitationTls_(preferImitationTls) {}

void JLinearJediDetectorBase::buildPlan(JPlanBuilder& builder) {
    buildConnectStages(builder);
    if (builder.getTarget().tls) {
        // Any non-zero preferImitationTls asks the builder for the imitation connector.
        builder.appendSslConnector("SSL", preferImitationTls_ != 0);
    }
    // Read at build time, so a verified flag set by the subclass constructor adds the ping.
    if (extra_->verified) {
        builder.appendJediPingTest();
    }
}

}  // namespace sockets::jinet
