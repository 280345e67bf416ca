// The protocol's first manual entry, tried with the source letter "U".
#pragma once

#include "sockets/jinet/detect/JStartupDetectSourceBase.h"

namespace sockets::jinet {

class JStartupManualSource : public JStartupDetectSourceBase {
public:
    // False without a store.
    bool readSpec(JPersistSpec& out) override;
    uint32_t getSourceFlags() const override { return 256; }
};

}  // namespace sockets::jinet
