/*
 * Sets up a direct, already verified HTTP detector and builds a direct plan for it, asking for
 * extra wait whenever its port is the TLS port.
 */
#include "sockets/jinet/detect/JHttpDirectDetector.h"

#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/protocol/JPlanBuilder.h"

namespace sockets::jinet {

JHttpDirectDetector::JHttpDirectDetector(const Record& record) : JLinearHttpDetectorBase(record) {
    spec_->type = eConnectionDirect;
    extra_->verified = true;
    extraWait_ = spec_->port == kTlsPort;
}

void JHttpDirectDetector::buildConnectStages(JPlanBuilder& builder) {
    // The port is the protocol object's, given after construction.
    extraWait_ = spec_->port == kTlsPort;
    builder.buildDirectPlan();
}

}  // namespace sockets::jinet
