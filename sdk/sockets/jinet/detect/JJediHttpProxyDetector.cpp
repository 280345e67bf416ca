/*
 * Sets up a JEDI detector that tunnels through an HTTP proxy to port 443 and registers itself as
 * the listener for the proxy's response.
 */
#include "sockets/jinet/detect/JJediHttpProxyDetector.h"

#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/protocol/JPlanBuilder.h"

namespace sockets::jinet {

JJediHttpProxyDetector::JJediHttpProxyDetector(uint32_t preferImitationTls, const Record& record)
    : JJediHttpProxyDetectorBase(preferImitationTls, record) {
    spec_->type = eConnectionHttpProxy;
    spec_->port = kTlsPort;
}

void JJediHttpProxyDetector::buildConnectStages(JPlanBuilder& builder) {
    builder.buildJediHttpProxyPlan(nullptr, this);
}

// An authentication error still becomes a candidate, with the verified flag left as it was; other
// failures keep the connection.
void JJediHttpProxyDetector::onStagesFailed(QDResult result) {
    succeedOnAuthError(result);
}

}  // namespace sockets::jinet
