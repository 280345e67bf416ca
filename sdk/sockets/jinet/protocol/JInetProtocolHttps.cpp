#include "sockets/jinet/protocol/JInetProtocolHttps.h"

#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/protocol/JPlanBuilder.h"

namespace sockets::jinet {

JInetProtocolHttps::JInetProtocolHttps() : JInetProtocolBase(eProtocolHttps, "HTTPS") {}

QDResult JInetProtocolHttps::compileSpec(const JPlanBuilder& builder) {
    if (!buildTunnelPlan(builder)) {
        return noPlan();
    }
    builder.appendSslConnector("SSL", false);
    return builder.checkPlan();
}

}  // namespace sockets::jinet
