// HTTPS straight to the target on a port other than 443.
#pragma once

#include "sockets/jinet/detect/JLinearHttpsDetectorBase.h"

namespace sockets::jinet {

class JHttpsDirectDetectorOther : public JLinearHttpsDetectorBase {
public:
    JHttpsDirectDetectorOther(const Record& record, bool byName, bool useIpv6);

protected:
    void buildConnectStages(JPlanBuilder& builder) override;
};

}  // namespace sockets::jinet
