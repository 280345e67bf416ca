// The JEDI family of detectors: after the class's connect stages, the TLS connector where the target
// calls for TLS (the imitation one first when asked), then the JEDI ping when the candidate is to be
// verified.
#pragma once

#include <cstdint>

#include "sockets/jinet/detect/JLinearDetectorBase.h"

namespace sockets::jinet {

class JLinearJediDetectorBase : public JLinearDetectorBase {
public:
    // preferImitationTls: non-zero asks for the imitation TLS connector before the real one.
    JLinearJediDetectorBase(uint32_t preferImitationTls, const Record& record);

protected:
    void buildPlan(JPlanBuilder& builder) override;

private:
    const uint32_t preferImitationTls_;
};

}  // namespace sockets::jinet
