#include "sockets/jinet/protocol/JInetProtocolBase.h"

#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/protocol/JPlanBuilder.h"

namespace sockets::jinet {

QDResult JInetProtocolBase::noPlan() {
    return QDResult(QDNetworkError::eConnectError, "no connection to host");
}

bool JInetProtocolBase::buildTunnelPlan(const JPlanBuilder& builder) {
    const JPlanTarget& target = builder.getTarget();
    switch (target.spec->type) {
        case eConnectionDirect:
        case eConnectionSsl:
            builder.buildDirectPlan();
            return true;
        case eConnectionHttpProxy:
            builder.buildJediHttpProxyPlan(target.authenticator, target.responseListener);
            return true;
        case eConnectionSocksProxy:
            builder.buildSocksProxyPlan();
            return true;
        case eConnectionTransparentProxy:
            builder.buildTransparentProxyPlan(target.authenticator, target.responseListener);
            return true;
        default:
            return false;
    }
}

}  // namespace sockets::jinet
