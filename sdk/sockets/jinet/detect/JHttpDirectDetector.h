// Plain HTTP straight to the target, verified by the HTTP ping; on port 443 it asks for a longer
// wait, since a plain request there is a poor way in.
#pragma once

#include "sockets/jinet/detect/JLinearHttpDetectorBase.h"

namespace sockets::jinet {

class JHttpDirectDetector : public JLinearHttpDetectorBase {
public:
    JHttpDirectDetector(const Record& record);

protected:
    void buildConnectStages(JPlanBuilder& builder) override;
};

}  // namespace sockets::jinet
