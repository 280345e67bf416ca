/*
 * Marks the spec as a SOCKS-proxy connection and builds the SOCKS proxy plan; unlike the other
 * HTTP detectors here, it does not set the verified flag.
 */
#include "sockets/jinet/detect/JHttpSocksProxyDetector.h"

#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/protocol/JPlanBuilder.h"

namespace sockets::jinet {

JHttpSocksProxyDetector::JHttpSocksProxyDetector(const Record& record) : JLinearHttpDetectorBase(record) {
    spec_->type = eConnectionSocksProxy;
}

void JHttpSocksProxyDetector::buildConnectStages(JPlanBuilder& builder) {
    builder.buildSocksProxyPlan();
}

}  // namespace sockets::jinet
