/*
 * Sets up an HTTPS detector that reaches the target through a SOCKS proxy, keeping whatever port
 * and rank the spec already holds.
 */
#include "sockets/jinet/detect/JHttpsSocksProxyDetector.h"

#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/protocol/JPlanBuilder.h"

namespace sockets::jinet {

JHttpsSocksProxyDetector::JHttpsSocksProxyDetector(const Record& record) : JLinearHttpsDetectorBase(record) {
    // No port or rank is set here; they come from the spec or from setPort and setRank.
    spec_->type = eConnectionSocksProxy;
}

void JHttpsSocksProxyDetector::buildConnectStages(JPlanBuilder& builder) {
    builder.buildSocksProxyPlan();
}

}  // namespace sockets::jinet
