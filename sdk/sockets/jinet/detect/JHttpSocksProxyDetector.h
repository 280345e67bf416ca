// Plain HTTP to the target through a SOCKS proxy; not verified by detection.
#pragma once

#include "sockets/jinet/detect/JLinearHttpDetectorBase.h"

namespace sockets::jinet {

class JHttpSocksProxyDetector : public JLinearHttpDetectorBase {
public:
    JHttpSocksProxyDetector(const Record& record);

protected:
    void buildConnectStages(JPlanBuilder& builder) override;
};

}  // namespace sockets::jinet
