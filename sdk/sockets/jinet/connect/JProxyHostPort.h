// A proxy as discovery finds it and as settings keep it: kind, host (a name or an address text)
// and port. A plain value.
#pragma once

#include <cstdint>

#include "qdrt/strings/QDString.h"
#include "sockets/jscheduler/JDnsTypes.h"

namespace sockets::jinet {

class JProxyDescriptor;

class JProxyHostPort {
public:
    // Kind 0, empty host, port 0.
    JProxyHostPort() = default;
    JProxyHostPort(uint32_t kind, const QDString& host, uint16_t port);
    // The host is the address in dotted form.
    JProxyHostPort(uint32_t kind, jscheduler::IPV4 address, uint16_t port);
    // Kind, JProxyDescriptor::getAddressText and port of the descriptor.
    explicit JProxyHostPort(const JProxyDescriptor& descriptor);

    // Kind, host (byte for byte) and port equal.
    bool operator==(const JProxyHostPort& other) const;
    bool operator!=(const JProxyHostPort& other) const { return !(*this == other); }
    // By kind (signed), then by host (byte-wise), then by port.
    bool operator<(const JProxyHostPort& other) const;

    // The host, in "[" and "]" when it is an IPv6 literal.
    QDString getHostText() const;
    // getHostText, ":" and the port, cut to 64 bytes: for log lines.
    QDString toString() const;
    // getHostText, " : " and the port, whole: keys stored credentials, so two proxies never share it.
    QDString toIdString() const;

    uint32_t kind = 0;  // EProxyKind
    QDString host;      // a name or an address text; may be empty
    uint16_t port = 0;
};

}  // namespace sockets::jinet
