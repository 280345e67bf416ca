// HTTPS through a transparent proxy that answers CONNECT on the target's port 80. A port 80 that
// does not tunnel (2008) still shows the target reachable there: a direct candidate on port 80.
#pragma once

#include "sockets/jinet/detect/JHttpsHttpProxyDetectorBase.h"

namespace sockets::jinet {

class JHttpsTransparentProxyDetector : public JHttpsHttpProxyDetectorBase {
public:
    JHttpsTransparentProxyDetector(const Record& record, bool byName, bool useIpv6);
    // The proxy's port, 80; the connection spec keeps 443.
    uint16_t getPort() const override;
    void onStagesFailed(QDResult result) override;

protected:
    void buildConnectStages(JPlanBuilder& builder) override;
};

}  // namespace sockets::jinet
