// Service 111: makes the fast failover's providers, labelled "FFO", not for SSL, with connect log
// lines.
#pragma once

#include "sockets/jinet/interface/JInetServiceId.h"
#include "sockets/jinet/interface/JSimpleSocketProviderCreatorBase.h"

namespace sockets::jinet {

class JFfoSocketProviderCreator : public JSimpleSocketProviderCreatorBase {
public:
    JFfoSocketProviderCreator() : JSimpleSocketProviderCreatorBase("FFO", false, true) {}
    uint32_t getServiceId() const override { return eServiceFfoSocketProviderCreator; }
};

}  // namespace sockets::jinet
