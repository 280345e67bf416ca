// One socket address as the system calls take it: an IPv4 or IPv6 address and a port in a 128-byte
// sockaddr storage, every other byte 0, or empty (family 0). A plain value.
#pragma once

#include <sys/socket.h>

#include <cstdint>

#include "qdrt/strings/QDString.h"
#include "sockets/jscheduler/JDnsTypes.h"

namespace sockets::jscheduler {

class JSocketAddress {
public:
    // Empty: family 0, length 128.
    JSocketAddress();
    // An IPv4 address in network order and a port in host order.
    JSocketAddress(IPV4 address, uint16_t port);
    // An IPv6 address (16 bytes in network order) and a port in host order.
    JSocketAddress(const IPV6& address, uint16_t port);

    // The family, port and address of an AF_INET or AF_INET6 address of at least its size, as the
    // system calls return them; anything else gives the empty address.
    static JSocketAddress fromSockAddr(const sockaddr* address, socklen_t length);

    const sockaddr* getSockAddr() const { return reinterpret_cast<const sockaddr*>(&storage_); }
    // AF_INET, AF_INET6 or 0.
    int getFamily() const { return storage_.ss_family; }
    // In host order; 0 for the empty address.
    uint16_t getPort() const;
    // The length for system calls: 16 for IPv4, 28 for IPv6, 128 otherwise.
    socklen_t getLength() const;
    // The numeric address text, or "<unknown>".
    QDString getAddressText() const;
    // "192.0.2.1:80", "[2001:db8::1]:80", or "<unknown>".
    QDString toString() const;

private:
    sockaddr_storage storage_;  // all zero but family, port and address
};

}  // namespace sockets::jscheduler
