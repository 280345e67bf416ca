// JEDI to the target through a SOCKS proxy; not verified by detection.
#pragma once

#include "sockets/jinet/detect/JLinearJediDetectorBase.h"

namespace sockets::jinet {

class JJediSocksProxyDetector : public JLinearJediDetectorBase {
public:
    JJediSocksProxyDetector(uint32_t preferImitationTls, const Record& record);

protected:
    void buildConnectStages(JPlanBuilder& builder) override;
};

}  // namespace sockets::jinet
