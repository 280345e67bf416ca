/*
 * Builds, compares and names JProxyHostPort values. A host given as an IPv4 or taken from a
 * descriptor is turned into text once, at construction. From then on, equality and order work on
 * the kind, host text and port alone. The texts bracket an IPv6 literal and pass it, with the
 * port, to the shared proxy text functions.
 */
#include "sockets/jinet/connect/JProxyHostPort.h"

#include "sockets/jinet/connect/JProxyDescriptor.h"
#include "sockets/jinet/connect/JProxyText.h"
#include "sockets/jscheduler/JDnsUtil.h"

namespace sockets::jinet {

namespace {

using jscheduler::JDnsUtil;

}  // namespace

JProxyHostPort::JProxyHostPort(uint32_t kind, const QDString& host, uint16_t port)
    : kind(kind), host(host), port(port) {}

// Built this way, the entry is equal to one built from the same dotted text.
JProxyHostPort::JProxyHostPort(uint32_t kind, jscheduler::IPV4 address, uint16_t port)
    : kind(kind), host(JDnsUtil::ipv4ToString(address)), port(port) {}

JProxyHostPort::JProxyHostPort(const JProxyDescriptor& descriptor)
    : kind(descriptor.kind), host(descriptor.getAddressText()), port(descriptor.port) {}

bool JProxyHostPort::operator==(const JProxyHostPort& other) const {
    return kind == other.kind && host == other.host && port == other.port;
}

bool JProxyHostPort::operator<(const JProxyHostPort& other) const {
    if (kind != other.kind) {
        // Signed, as in JProxyDescriptor, so kind 0x80000000 sorts before kind 0.
        return static_cast<int32_t>(kind) < static_cast<int32_t>(other.kind);
    }
    // Byte-wise and with case, so "B" sorts before "a".
    const int hosts = host.compare(other.host.c_str());
    if (hosts != 0) {
        return hosts < 0;
    }
    return port < other.port;
}

QDString JProxyHostPort::getHostText() const {
    // An empty host is no address; asking would only log a warning.
    if (host.isEmpty() == QDStatus::eNo && JDnsUtil::isIpv6Address(host).getCode() == QDStatus::eYes) {
        // Brackets keep the port's ":" apart from the colons of the address.
        return "[" + host + "]";
    }
    return host;
}

QDString JProxyHostPort::toString() const {
    return getProxyLogText(getHostText(), port);
}

QDString JProxyHostPort::toIdString() const {
    return getProxyIdText(getHostText(), port);
}

}  // namespace sockets::jinet
