// Service 110: makes the probe providers, labelled "Probe", for SSL, without connect log lines.
#pragma once

#include "sockets/jinet/interface/JInetServiceId.h"
#include "sockets/jinet/interface/JSimpleSocketProviderCreatorBase.h"

namespace sockets::jinet {

class JProbeSocketProviderCreator : public JSimpleSocketProviderCreatorBase {
public:
    JProbeSocketProviderCreator() : JSimpleSocketProviderCreatorBase("Probe", true, false) {}
    uint32_t getServiceId() const override { return eServiceProbeSocketProviderCreator; }
};

}  // namespace sockets::jinet
