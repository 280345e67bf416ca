#include "sockets/jinet/protocol/JInetProtocolUdp.h"

#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/protocol/JPlanBuilder.h"

namespace sockets::jinet {

JInetProtocolUdp::JInetProtocolUdp() : JInetProtocolBase(eProtocolUdp, "UDP") {}

QDResult JInetProtocolUdp::compileSpec(const JPlanBuilder& builder) {
    const uint32_t type = builder.getTarget().spec->type;
    if (type != eConnectionDirect && type != eConnectionSsl) {
        return noPlan();
    }
    builder.buildUdpPlan();
    return builder.checkPlan();
}

}  // namespace sockets::jinet
