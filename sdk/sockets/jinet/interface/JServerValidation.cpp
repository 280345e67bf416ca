/*
 * Builds JAddress targets from server texts. validateServers pairs the address and host-name lists
 * by position, drops positions that give neither a host name nor a parsed IPv4, and logs a joined
 * description. validateServer makes a single target whose address text may be a name looked up at
 * once. Both check only that the port list is non-empty. Every message carries the caller's
 * function name.
 */
#include "sockets/jinet/interface/JServerValidation.h"

#include <new>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "sockets/jscheduler/JDnsUtil.h"

namespace sockets::jinet {

namespace {

// Port values themselves are not checked, only that there is at least one.
QDResult checkPorts(const char* function, const TPortList& ports) {
    if (ports.empty()) {
        QDLogger::log(QDLogLevel::eError, nullptr, nullptr, "%s: empty port list", function);
        return QD_ERROR_OCCURRED(QDError::eBadParameter);
    }
    return QDError::eNoError;
}

}  // namespace

QDResult validateServers(const char* function, const IAddressResolverPtr& resolver,
                         const TAddressList& addresses, const TAddressList& hostNames, const TPortList& ports,
                         bool literalNamesPeer, JAddressList& out) {
    if (addresses.empty() && hostNames.empty()) {
        QDLogger::log(QDLogLevel::eError, nullptr, nullptr,
                      "%s: both hostname and IPv4 addresses lists are empty", function);
        return QD_ERROR_OCCURRED(QDError::eBadParameter);
    }
    QD_RETURN_IF_ERROR(checkPorts(function, ports));
    // Cleared only after the argument checks, so those failures leave out as it was.
    out.clear();
    QDString description;
    // Runs to the longer list: with 3 addresses and 1 name, positions 1 and 2 have an empty host
    // name.
    for (size_t position = 0; position < addresses.size() || position < hostNames.size(); ++position) {
        const QDString hostName = position < hostNames.size() ? hostNames[position] : QDString();
        jscheduler::IPV4 ipv4 = 0;
        // An empty entry skips parsing, and a failed parse resets ipv4 to 0, so both count as no
        // address.
        if (position < addresses.size() && addresses[position].getLength() != 0 &&
            jscheduler::JDnsUtil::parseIpv4Address(addresses[position], ipv4)._isQDResultError()) {
            ipv4 = 0;
        }
        if (hostName.getLength() == 0 && ipv4 == 0) {
            // Such positions are skipped silently and only show up in the warning below.
            continue;
        }
        const JAddressPtr address(
            new (std::nothrow) JAddress(resolver, hostName, ipv4, jscheduler::IPV6{}, literalNamesPeer));
        if (address == nullptr) {
            // A failed allocation drops just this position; it becomes an error only if no target
            // at all is made.
            continue;
        }
        if (!out.empty()) {
            description += ", ";
        }
        description += address->getDescription();
        out.push_back(address);
    }
    if (out.empty()) {
        QDLogger::log(QDLogLevel::eError, nullptr, nullptr, "%s: no valid addresses", function);
        return QD_ERROR_OCCURRED(QDError::eBadParameter);
    }
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "%s: validated server [%s]", function,
                  description.c_str());
    if (out.size() != addresses.size() && out.size() != hostNames.size()) {
        QDLogger::log(QDLogLevel::eWarning, nullptr, nullptr, "%s: invalid address(es) encountered",
                      function);
    }
    return QDError::eNoError;
}

QDResult validateServer(const char* function, const IAddressResolverPtr& resolver, const TAddress& address,
                        const TAddress& hostName, const TPortList& ports, JAddressPtr& out) {
    // Here the ports are checked before the host, the reverse of validateServers.
    QD_RETURN_IF_ERROR(checkPorts(function, ports));
    if (address.getLength() == 0 && hostName.getLength() == 0) {
        QDLogger::log(QDLogLevel::eError, nullptr, nullptr, "%s: empty host\n", function);
        return QD_ERROR_OCCURRED(QDError::eBadParameter);
    }
    jscheduler::IPV4 ipv4 = 0;
    // An empty address leaves ipv4 0, so the target rests on the host name alone.
    if (address.getLength() != 0 &&
        jscheduler::JDnsUtil::getFirstIpv4Address(address, ipv4)._isQDResultError()) {
        QDLogger::log(QDLogLevel::eError, nullptr, nullptr, "%s: invalid host IPv4 address\n", function);
        return QD_ERROR_OCCURRED(QDError::eBadParameter);
    }
    // No literalNamesPeer flag is passed here, unlike in validateServers.
    out.reset(new (std::nothrow) JAddress(resolver, hostName, ipv4, jscheduler::IPV6{}));
    if (out == nullptr) {
        return QD_ERROR_OCCURRED(QDError::eNoMemory);
    }
    return QDError::eNoError;
}

}  // namespace sockets::jinet
