#include "sockets/jinet/protocol/JInetProtocolHttp.h"

#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/protocol/JPlanBuilder.h"

namespace sockets::jinet {

JInetProtocolHttp::JInetProtocolHttp() : JInetProtocolBase(eProtocolHttp, "HTTP") {}

QDResult JInetProtocolHttp::compileSpec(const JPlanBuilder& builder) {
    const JPlanTarget& target = builder.getTarget();
    const uint32_t type = target.spec->type;
    switch (type) {
        case eConnectionDirect:
        case eConnectionSsl:
            builder.buildDirectPlan();
            break;
        case eConnectionHttpProxy:
            builder.buildHttpHttpProxyPlan(target.authenticator, target.responseListener);
            break;
        case eConnectionSocksProxy:
            builder.buildSocksProxyPlan();
            break;
        default:
            return noPlan();
    }
    if (target.ping && type != eConnectionHttpProxy) {
        builder.appendHttpPingTest(nullptr);
    }
    return builder.checkPlan();
}

}  // namespace sockets::jinet
