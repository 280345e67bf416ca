// JEDI straight to the target on a port other than 443, verified by the JEDI ping; in TLS only
// when the product's second switch is on.
#pragma once

#include "sockets/jinet/detect/JLinearJediDetectorBase.h"

namespace sockets::jinet {

class JJediDirectDetectorOther : public JLinearJediDetectorBase {
public:
    JJediDirectDetectorOther(uint32_t preferImitationTls, const Record& record, bool byName, bool useIpv6);

protected:
    void buildConnectStages(JPlanBuilder& builder) override;
};

}  // namespace sockets::jinet
