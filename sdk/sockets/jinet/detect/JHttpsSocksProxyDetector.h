// HTTPS to the target through a SOCKS proxy.
#pragma once

#include "sockets/jinet/detect/JLinearHttpsDetectorBase.h"

namespace sockets::jinet {

class JHttpsSocksProxyDetector : public JLinearHttpsDetectorBase {
public:
    JHttpsSocksProxyDetector(const Record& record);

protected:
    void buildConnectStages(JPlanBuilder& builder) override;
};

}  // namespace sockets::jinet
