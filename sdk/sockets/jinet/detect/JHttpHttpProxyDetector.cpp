/*
 * Marks the spec as an already verified HTTP-proxy connection and builds the builder's
 * HTTP-through-HTTP-proxy plan, passing itself as the second argument.
 */
#include "sockets/jinet/detect/JHttpHttpProxyDetector.h"

#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/protocol/JPlanBuilder.h"

namespace sockets::jinet {

JHttpHttpProxyDetector::JHttpHttpProxyDetector(const Record& record) : JLinearHttpDetectorBase(record) {
    spec_->type = eConnectionHttpProxy;
    extra_->verified = true;
}

void JHttpHttpProxyDetector::buildConnectStages(JPlanBuilder& builder) {
    builder.buildHttpHttpProxyPlan(nullptr, this);
}

}  // namespace sockets::jinet
