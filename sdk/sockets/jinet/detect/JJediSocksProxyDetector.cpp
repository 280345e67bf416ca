/*
 * Sets up a JEDI detector that reaches the target through a SOCKS proxy; port, rank and verified
 * flag stay as the spec and extra hold them.
 */
#include "sockets/jinet/detect/JJediSocksProxyDetector.h"

#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/protocol/JPlanBuilder.h"

namespace sockets::jinet {

JJediSocksProxyDetector::JJediSocksProxyDetector(uint32_t preferImitationTls, const Record& record)
    : JLinearJediDetectorBase(preferImitationTls, record) {
    // Only the type changes; the port comes from setPort.
    spec_->type = eConnectionSocksProxy;
}

void JJediSocksProxyDetector::buildConnectStages(JPlanBuilder& builder) {
    builder.buildSocksProxyPlan();
}

}  // namespace sockets::jinet
