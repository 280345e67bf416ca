// HTTPS straight to the target on port 443.
#pragma once

#include "sockets/jinet/detect/JLinearHttpsDetectorBase.h"

namespace sockets::jinet {

class JHttpsDirectDetector443 : public JLinearHttpsDetectorBase {
public:
    JHttpsDirectDetector443(const Record& record, bool byName, bool useIpv6);

protected:
    void buildConnectStages(JPlanBuilder& builder) override;
};

}  // namespace sockets::jinet
