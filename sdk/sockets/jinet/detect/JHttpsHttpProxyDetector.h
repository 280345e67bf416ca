// HTTPS through an HTTP proxy's CONNECT tunnel to port 443.
#pragma once

#include "sockets/jinet/detect/JHttpsHttpProxyDetectorBase.h"

namespace sockets::jinet {

class JHttpsHttpProxyDetector : public JHttpsHttpProxyDetectorBase {
public:
    JHttpsHttpProxyDetector(const Record& record);

    void onStagesFailed(QDResult result) override;

protected:
    void buildConnectStages(JPlanBuilder& builder) override;
};

}  // namespace sockets::jinet
