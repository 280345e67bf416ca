// Plain HTTP through an HTTP proxy, which sends the ping request itself.
#pragma once

#include "sockets/jinet/detect/JLinearHttpDetectorBase.h"

namespace sockets::jinet {

class JHttpHttpProxyDetector : public JLinearHttpDetectorBase {
public:
    JHttpHttpProxyDetector(const Record& record);

protected:
    void buildConnectStages(JPlanBuilder& builder) override;
};

}  // namespace sockets::jinet
