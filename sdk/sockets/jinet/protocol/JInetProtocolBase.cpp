/*
 * Implements the helpers the protocol objects share: the default ranking, the no-plan result, the
 * choice of tunnel plan by connection type, and the port-list lookups and flag setting used by the
 * detector templates.
 */
#include "sockets/jinet/protocol/JInetProtocolBase.h"

#include <algorithm>
#include <utility>

#include "sockets/jinet/protocol/JPlanBuilder.h"

namespace sockets::jinet {

uint32_t JInetProtocolBase::rankSpec(const JConnectionSpecPtr& spec, const JSpecExtraPtr& extra) const {
    // Either pointer empty gives kUnranked; extra is checked here but not otherwise read.
    if (spec == nullptr || extra == nullptr) {
        return kUnranked;
    }
    return spec->rank.getValue();
}

QDResult JInetProtocolBase::noPlan() {
    return QDResult(QDNetworkError::eConnectError, "no connection to host");
}

bool JInetProtocolBase::buildTunnelPlan(const JPlanBuilder& builder) {
    const JPlanTarget& target = builder.getTarget();
    // Each recognised type adds exactly one plan; the default adds nothing and returns false, so
    // that a caller can answer with noPlan().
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

bool JInetProtocolBase::portAt(const TPortList& ports, uint32_t index, uint16_t& port) {
    // An index equal to the size is past the end: for {443}, index 1 returns false and leaves port
    // unchanged.
    if (index >= ports.size()) {
        return false;
    }
    // Narrowed to 16 bits; for example, index 1 of {80, 443} gives 443.
    port = static_cast<uint16_t>(ports[index]);
    return true;
}

bool JInetProtocolBase::listsPort(const TPortList& ports, uint16_t port) {
    return std::find(ports.begin(), ports.end(), port) != ports.end();
}

JLinearDetectorBasePtr JInetProtocolBase::withAddressFlags(JLinearDetectorBasePtr detector, bool byName,
                                                           bool useIpv6) {
    if (detector != nullptr) {
        detector->setByName(byName);
        detector->setIpv6(useIpv6);
    }
    return detector;
}

}  // namespace sockets::jinet
