/*
 * Sets up an HTTPS detector that tunnels through an HTTP proxy to port 443 and passes itself to
 * the plan as the listener for the proxy's response.
 */
#include "sockets/jinet/detect/JHttpsHttpProxyDetector.h"

#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/protocol/JPlanBuilder.h"

namespace sockets::jinet {

JHttpsHttpProxyDetector::JHttpsHttpProxyDetector(const Record& record) : JHttpsHttpProxyDetectorBase(record) {
    spec_->type = eConnectionHttpProxy;
    spec_->port = kTlsPort;
}

void JHttpsHttpProxyDetector::buildConnectStages(JPlanBuilder& builder) {
    builder.buildJediHttpProxyPlan(nullptr, this);
}

// An authentication error still becomes an unverified candidate; any other failure is reported
// without aborting the connect manager.
void JHttpsHttpProxyDetector::onStagesFailed(QDResult result) {
    succeedUnverifiedOnAuthError(result);
}

}  // namespace sockets::jinet
