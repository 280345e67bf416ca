// JEDI through a transparent proxy that answers CONNECT on the target's port 80; not verified by
// detection. A port 80 that does not tunnel (2008) still shows the target reachable there: a
// direct candidate on port 80.
#pragma once

#include "sockets/jinet/detect/JJediHttpProxyDetectorBase.h"

namespace sockets::jinet {

class JJediTransparentProxyDetector : public JJediHttpProxyDetectorBase {
public:
    JJediTransparentProxyDetector(uint32_t preferImitationTls, const Record& record, bool byName,
                                  bool useIpv6);
    // The proxy's port, 80; the connection spec keeps 443.
    uint16_t getPort() const override;
    void onStagesFailed(QDResult result) override;

protected:
    void buildConnectStages(JPlanBuilder& builder) override;
};

}  // namespace sockets::jinet
