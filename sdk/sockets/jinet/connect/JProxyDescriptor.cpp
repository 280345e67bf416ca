/*
 * Compares, orders, matches and names proxy descriptors. == and < compare every field exactly,
 * which gives the strict order that sorted containers need. matches is a looser test in which a
 * field that is unset here accepts any value in the target. complete fills the unset address
 * fields from another descriptor. The text methods take the first set field among host name, IPv4
 * and IPv6 and hand it, with the port, to the shared proxy text functions.
 */
#include "sockets/jinet/connect/JProxyDescriptor.h"

#include <cstring>

#include "sockets/jinet/connect/JProxyHostPort.h"
#include "sockets/jinet/connect/JProxyText.h"
#include "sockets/jscheduler/JDnsUtil.h"

namespace sockets::jinet {

namespace {

using jscheduler::JDnsUtil;

}  // namespace

JProxyDescriptor::JProxyDescriptor(uint32_t kind, const QDString& hostName, jscheduler::IPV4 ipv4,
                                   const jscheduler::IPV6& ipv6, uint16_t port)
    : kind(kind), hostName(hostName), ipv4(ipv4), ipv6(ipv6), port(port) {}

JProxyDescriptor::JProxyDescriptor(const JProxyHostPort& entry, jscheduler::IPV4 ipv4,
                                   const jscheduler::IPV6& ipv6)
    : kind(entry.kind), hostName(entry.host), ipv4(ipv4), ipv6(ipv6), port(entry.port) {}

bool JProxyDescriptor::operator==(const JProxyDescriptor& other) const {
    return kind == other.kind && hostName == other.hostName && ipv4 == other.ipv4 && ipv6 == other.ipv6 &&
           port == other.port;
}

bool JProxyDescriptor::operator<(const JProxyDescriptor& other) const {
    if (kind != other.kind) {
        // Signed, so kind 0x80000000 sorts before kind 0.
        return static_cast<int32_t>(kind) < static_cast<int32_t>(other.kind);
    }
    const int hosts = hostName.compare(other.hostName.c_str());
    if (hosts != 0) {
        return hosts < 0;
    }
    if (ipv4 != other.ipv4) {
        return ipv4 < other.ipv4;
    }
    // The bytes are in network order, so byte-wise order is the order of the address: "::2" sorts
    // before "1::".
    const int addresses = std::memcmp(ipv6.data(), other.ipv6.data(), ipv6.size());
    if (addresses != 0) {
        return addresses < 0;
    }
    return port < other.port;
}

bool JProxyDescriptor::matches(const JProxyDescriptor& target) const {
    if (kind != target.kind || port != target.port) {
        return false;
    }
    // With no name and no address, the target is named by nothing, so even an all-empty descriptor
    // here does not match it.
    if (target.hostName.isEmpty() == QDStatus::eYes && target.ipv4 == 0 && !target.hasIpv6()) {
        return false;
    }
    // A name here decides alone and the addresses are not looked at. A named descriptor that also
    // holds the target's IPv4 still fails against a target known only by that IPv4.
    if (hostName.isEmpty() == QDStatus::eNo) {
        return hostName.icompare(target.hostName.c_str()) == 0;
    }
    // IPv4 0 here accepts any target IPv4.
    if (ipv4 != 0 && ipv4 != target.ipv4) {
        return false;
    }
    return !hasIpv6() || ipv6 == target.ipv6;
}

// Only the unset fields are filled, and a field that is already set is kept even if other differs.
// Kind and port are never copied.
void JProxyDescriptor::complete(const JProxyDescriptor& other) {
    if (hostName.isEmpty() == QDStatus::eYes) {
        hostName = other.hostName;
    }
    if (ipv4 == 0) {
        ipv4 = other.ipv4;
    }
    if (!hasIpv6()) {
        ipv6 = other.ipv6;
    }
}

QDString JProxyDescriptor::getAddressText() const {
    if (hostName.isEmpty() == QDStatus::eNo) {
        return hostName;
    }
    if (ipv4 != 0) {
        return JDnsUtil::ipv4ToString(ipv4);
    }
    if (hasIpv6()) {
        return JDnsUtil::ipv6ToString(ipv6);
    }
    return "<none>";
}

QDString JProxyDescriptor::getHostText() const {
    // Brackets only when the IPv6 is what getAddressText would return, so the ":" before the port
    // stays apart from the address's own colons.
    if (hostName.isEmpty() == QDStatus::eYes && ipv4 == 0 && hasIpv6()) {
        return "[" + JDnsUtil::ipv6ToString(ipv6) + "]";
    }
    return getAddressText();
}

QDString JProxyDescriptor::toString() const {
    return getProxyLogText(getHostText(), port);
}

QDString JProxyDescriptor::toIdString() const {
    return getProxyIdText(getHostText(), port);
}

}  // namespace sockets::jinet
