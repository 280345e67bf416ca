// JEDI straight to the target on port 443, in TLS, verified by the JEDI ping.
#pragma once

#include "sockets/jinet/detect/JLinearJediDetectorBase.h"

namespace sockets::jinet {

class JJediDirectDetector443 : public JLinearJediDetectorBase {
public:
    JJediDirectDetector443(uint32_t preferImitationTls, const Record& record, bool byName, bool useIpv6);

protected:
    void buildConnectStages(JPlanBuilder& builder) override;
};

}  // namespace sockets::jinet
