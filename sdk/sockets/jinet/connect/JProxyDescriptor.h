// The proxy of a connection spec: its kind and where it is, by host name, by address or by both,
// and its port. A plain value; kind 0 means the spec has no proxy.
#pragma once

#include <cstdint>

#include "qdrt/strings/QDString.h"
#include "sockets/jscheduler/JDnsTypes.h"

namespace sockets::jinet {

class JProxyHostPort;

class JProxyDescriptor {
public:
    // Kind 0, no host name, IPv4 0, the any-address, port 0.
    JProxyDescriptor() = default;
    JProxyDescriptor(uint32_t kind, const QDString& hostName, jscheduler::IPV4 ipv4,
                     const jscheduler::IPV6& ipv6, uint16_t port);
    // Kind, host and port of the entry with the two addresses.
    JProxyDescriptor(const JProxyHostPort& entry, jscheduler::IPV4 ipv4, const jscheduler::IPV6& ipv6);

    // Every field equal, host names byte for byte.
    bool operator==(const JProxyDescriptor& other) const;
    bool operator!=(const JProxyDescriptor& other) const { return !(*this == other); }
    // By kind (signed), then by host name (byte-wise), IPv4 (as a u32), IPv6 (byte-wise), port.
    bool operator<(const JProxyDescriptor& other) const;

    // Whether this descriptor names the target proxy: kind and port equal, and the target known
    // by a name or an address. With a host name here, the names compared without case decide;
    // without one, a set IPv4 must equal the target's, and an IPv6 here must be the any-address or
    // equal the target's.
    bool matches(const JProxyDescriptor& target) const;
    // Fills an empty host name, IPv4 0 and the any-address from other; kind and port stay.
    void complete(const JProxyDescriptor& other);

    // The host name, else the IPv4 in dotted form, else the IPv6 text, else "<none>".
    QDString getAddressText() const;
    // As getAddressText, with an IPv6 text in "[" and "]".
    QDString getHostText() const;
    // getHostText, ":" and the port, cut to 64 bytes: for log lines.
    QDString toString() const;
    // getHostText, " : " and the port, whole: identifies the proxy to its authenticators and keys
    // its stored credentials, so two proxies never share it.
    QDString toIdString() const;

    bool hasIpv6() const { return ipv6 != jscheduler::IPV6{}; }

    uint32_t kind = 0;           // EProxyKind
    QDString hostName;           // may be empty
    jscheduler::IPV4 ipv4 = 0;   // network order; 0 none
    jscheduler::IPV6 ipv6 = {};  // network order; all zero (the any-address) none
    uint16_t port = 0;
};

}  // namespace sockets::jinet
