#include "sockets/jinet/protocol/JInetProtocolJedi.h"

#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/protocol/JPlanBuilder.h"

namespace sockets::jinet {

JInetProtocolJedi::JInetProtocolJedi(int32_t preferImitationTls)
    : JInetProtocolBase(eProtocolJedi, "Jedi"), preferImitationTls_((preferImitationTls & 0xFF) != 0) {}

QDResult JInetProtocolJedi::compileSpec(const JPlanBuilder& builder) {
    if (!buildTunnelPlan(builder)) {
        return noPlan();
    }
    const JPlanTarget& target = builder.getTarget();
    if (target.tls && target.spec->type != eConnectionDirect) {
        builder.appendSslConnector("SSL", preferImitationTls_);
    }
    if (target.ping) {
        builder.appendJediPingTest();
    }
    return builder.checkPlan();
}

}  // namespace sockets::jinet
