/*
 * Works out the host text an HTTP proxy stage names for its target. With preferHostName_ set, a
 * host name wins; lacking one, the IPv4 literal is rewritten with dashes and suffixed with the
 * configured service domain. Otherwise the IPv4 literal wins, and without it the host name is used
 * unless useIpv6_ is set. An empty text means there is no host to name, the case failNoHost
 * reports.
 */
#include "sockets/jinet/connect/JHttpProxyConnectorStageBase.h"

#include <string>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jscheduler/JDnsUtil.h"

namespace sockets::jinet {

JHttpProxyConnectorStageBase::JHttpProxyConnectorStageBase() : JConnectStageBase(kPathBit) {}

void JHttpProxyConnectorStageBase::setHostOptions(bool preferHostName, bool useIpv6) {
    preferHostName_ = preferHostName;
    useIpv6_ = useIpv6;
}

QDString JHttpProxyConnectorStageBase::getProxyHostText() const {
    const JAddressPtr& target = getTarget();
    if (target == nullptr) {
        return QDString();
    }
    const jscheduler::IPV4 ipv4 = target->getIPv4Address();
    if (preferHostName_) {
        if (target->getHostName().getLength() != 0) {
            return target->getHostName();
        }
        if (ipv4 == 0) {
            return QDString();
        }
        std::string dashed = jscheduler::JDnsUtil::ipv4ToString(ipv4).c_str();
        for (char& c : dashed) {
            if (c == '.') {
                c = '-';
            }
        }
        const JInetConfig* config = getInetConfig();
        QD_REQUIRE(config != nullptr);
        return QDString((dashed + config->getServiceDomainSuffix()).c_str());
    }
    if (ipv4 != 0) {
        return jscheduler::JDnsUtil::ipv4ToString(ipv4);
    }
    // With useIpv6_ set and no IPv4 address, the answer is empty even when a host name exists.
    return useIpv6_ ? QDString() : target->getHostName();
}

void JHttpProxyConnectorStageBase::failNoHost() {
    notifyFailed(QDResult(QDError::eNotFound, "No host", QD_LOCATION));
}

}  // namespace sockets::jinet
