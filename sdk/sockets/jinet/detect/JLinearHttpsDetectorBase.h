// The HTTPS family of detectors: verified when they succeed; after the class's connect stages, the
// TLS connector where the target calls for TLS.
#pragma once

#include "sockets/jinet/detect/JLinearDetectorBase.h"

namespace sockets::jinet {

class JLinearHttpsDetectorBase : public JLinearDetectorBase {
public:
    explicit JLinearHttpsDetectorBase(const Record& record);

protected:
    void buildPlan(JPlanBuilder& builder) override;
};

}  // namespace sockets::jinet
