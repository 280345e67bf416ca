/*
 * HTTPS family: verified from construction, with the TLS connector appended after the connect
 * stages when the target asks for TLS.
 */
#include "sockets/jinet/detect/JLinearHttpsDetectorBase.h"

#include "sockets/jinet/protocol/JPlanBuilder.h"

namespace sockets::jinet {

JLinearHttpsDetectorBase::JLinearHttpsDetectorBase(const Record& record) : JLinearDetectorBase(record) {
    // Set here so start puts ping into the target; the HTTPS plan itself appends no ping stage.
    extra_->verified = true;
}

void JLinearHttpsDetectorBase::buildPlan(JPlanBuilder& builder) {
    buildConnectStages(builder);
    // The target's tls comes from callsForTls in start, based on the spec's port and switch B.
    if (builder.getTarget().tls) {
        builder.appendSslConnector("SSL", false);
    }
}

}  // namespace sockets::jinet
