// The protocol's last good connection spec, tried with the source letter "R".
#pragma once

#include "sockets/jinet/detect/JStartupDetectSourceBase.h"

namespace sockets::jinet {

class JStartupLastGoodSource : public JStartupDetectSourceBase {
public:
    // False without a store.
    bool readSpec(JPersistSpec& out) override;
    uint32_t getSourceFlags() const override { return 4; }
};

}  // namespace sockets::jinet
