// JEDI through an HTTP proxy's CONNECT tunnel to port 443; not verified by detection.
#pragma once

#include "sockets/jinet/detect/JJediHttpProxyDetectorBase.h"

namespace sockets::jinet {

class JJediHttpProxyDetector : public JJediHttpProxyDetectorBase {
public:
    JJediHttpProxyDetector(uint32_t preferImitationTls, const Record& record);

    void onStagesFailed(QDResult result) override;

protected:
    void buildConnectStages(JPlanBuilder& builder) override;
};

}  // namespace sockets::jinet
