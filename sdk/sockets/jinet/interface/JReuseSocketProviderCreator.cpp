/*
 * Builds a socket provider that reuses an already connected socket. The target text is parsed as a
 * literal of the socket's peer family and wrapped in a JAddress with an empty host name. The
 * broker's direct JEDI connection-spec provider for that address and port is obtained and wrapped
 * in a family filter. The provider is then given the filter, the config and the auth provider.
 * Setup must be done first, and out is set only when every step succeeds.
 */
#include "sockets/jinet/interface/JReuseSocketProviderCreator.h"

#include <sys/socket.h>

#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "sockets/jinet/cda/JConnSpecProviderFamilyFilter.h"
#include "sockets/jinet/connect/JReuseSocketProvider.h"
#include "sockets/jscheduler/JDnsUtil.h"

namespace sockets::jinet {

QDResult JReuseSocketProviderCreator::createSocketProvider(const TAddress& target, uint32_t port,
                                                           const jscheduler::JSocketPtr& socket, bool forSsl,
                                                           ISimpleSocketProviderPtr& out) {
    // Comes first because config_, broker_ and authProvider_ are used below.
    QD_RETURN_IF_ERROR(checkSetUp());
    QD_CHECK_PARAMETER(socket != nullptr);
    // The peer's family, not the target text, decides which literal form is required.
    const int family = socket->getPeerAddress().getFamily();
    // Only the field of the parsed family is filled; the other stays zero in the JAddress.
    jscheduler::IPV4 ipv4 = 0;
    jscheduler::IPV6 ipv6{};
    if (family == AF_INET) {
        if (jscheduler::JDnsUtil::parseIpv4Address(target, ipv4)._isQDResultError()) {
            QDLogger::log(QDLogLevel::eError, __PRETTY_FUNCTION__, nullptr, "Invalid target IPv4 address");
            return QD_ERROR_OCCURRED(QDError::eBadParameter);
        }
    } else if (family == AF_INET6) {
        if (jscheduler::JDnsUtil::parseIpv6Address(target, ipv6)._isQDResultError()) {
            QDLogger::log(QDLogLevel::eError, __PRETTY_FUNCTION__, nullptr, "Invalid target IPv6 address");
            return QD_ERROR_OCCURRED(QDError::eBadParameter);
        }
    } else {
        QDLogger::log(QDLogLevel::eError, __PRETTY_FUNCTION__, nullptr, "Unexpected socket family");
        return QD_ERROR_OCCURRED(QDError::eUnexpected);
    }
    const JAddressPtr address(new (std::nothrow)
                                  JAddress(config_->getAddressResolver(), QDString(), ipv4, ipv6));
    if (address == nullptr) {
        return QD_ERROR_OCCURRED(QDError::eNoMemory);
    }
    IConnectionSpecProviderPtr direct;
    // One address and one port, each passed as a one-element list.
    QD_RETURN_IF_ERROR(broker_->getJediDirectProvider({address}, {port}, direct));
    const IConnectionSpecProviderPtr filter(
        new (std::nothrow) JConnSpecProviderFamilyFilter(direct, static_cast<uint32_t>(family)));
    if (filter == nullptr) {
        return QD_ERROR_OCCURRED(QDError::eNoMemory);
    }
    const std::shared_ptr<JReuseSocketProvider> provider(new (std::nothrow)
                                                             JReuseSocketProvider(address, socket, forSsl));
    if (provider == nullptr) {
        return QD_ERROR_OCCURRED(QDError::eNoMemory);
    }
    provider->setSpecProvider(filter);
    provider->setConfig(config_);
    provider->setAuthProvider(authProvider_);
    // out is written only here, so every failure above leaves it as it was.
    out = provider;
    return QDError::eNoError;
}

}  // namespace sockets::jinet
