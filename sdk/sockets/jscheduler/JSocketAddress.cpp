/*
 * Builds and reads the addresses the system calls take. Each constructor zeroes a sockaddr_storage
 * and writes only the family, the port (in network order) and the address. fromSockAddr rebuilds a
 * value the same way, so equal endpoints are equal byte for byte. Any family other than AF_INET or
 * AF_INET6 reads as empty.
 */
#include "sockets/jscheduler/JSocketAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

#include "sockets/jscheduler/JDnsUtil.h"

namespace sockets::jscheduler {

namespace {

constexpr const char* kUnknown = "<unknown>";

}  // namespace

JSocketAddress::JSocketAddress() : storage_{} {}

JSocketAddress::JSocketAddress(IPV4 address, uint16_t port) : storage_{} {
    // The address is stored as given, already in network order; only the port is converted, so
    // port 8080 lands as the bytes 0x1F 0x90.
    sockaddr_in& ipv4 = reinterpret_cast<sockaddr_in&>(storage_);
    ipv4.sin_family = AF_INET;
    ipv4.sin_port = htons(port);
    ipv4.sin_addr.s_addr = address;
}

JSocketAddress::JSocketAddress(const IPV6& address, uint16_t port) : storage_{} {
    sockaddr_in6& ipv6 = reinterpret_cast<sockaddr_in6&>(storage_);
    ipv6.sin6_family = AF_INET6;
    ipv6.sin6_port = htons(port);
    // The 16 bytes are copied unchanged; flow info and scope id stay zero from the initializer.
    std::memcpy(ipv6.sin6_addr.s6_addr, address.data(), address.size());
}

JSocketAddress JSocketAddress::fromSockAddr(const sockaddr* address, socklen_t length) {
    if (address == nullptr) {
        return {};
    }
    // A buffer shorter than its family's structure gives the empty address: an AF_INET buffer of 8
    // bytes is refused. Copying into a local structure reads the caller's bytes without needing
    // them aligned.
    if (address->sa_family == AF_INET && length >= sizeof(sockaddr_in)) {
        sockaddr_in ipv4;
        std::memcpy(&ipv4, address, sizeof ipv4);
        return {ipv4.sin_addr.s_addr, ntohs(ipv4.sin_port)};
    }
    if (address->sa_family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
        sockaddr_in6 ipv6;
        std::memcpy(&ipv6, address, sizeof ipv6);
        IPV6 bytes;
        std::memcpy(bytes.data(), ipv6.sin6_addr.s6_addr, bytes.size());
        // Only the address and port are carried over, so an incoming scope id or flow info is
        // dropped.
        return {bytes, ntohs(ipv6.sin6_port)};
    }
    return {};
}

uint16_t JSocketAddress::getPort() const {
    switch (getFamily()) {
        case AF_INET:
            return ntohs(reinterpret_cast<const sockaddr_in&>(storage_).sin_port);
        case AF_INET6:
            return ntohs(reinterpret_cast<const sockaddr_in6&>(storage_).sin6_port);
        default:
            return 0;
    }
}

socklen_t JSocketAddress::getLength() const {
    switch (getFamily()) {
        case AF_INET:
            return sizeof(sockaddr_in);
        case AF_INET6:
            return sizeof(sockaddr_in6);
        default:
            return sizeof(sockaddr_storage);
    }
}

QDString JSocketAddress::getAddressText() const {
    switch (getFamily()) {
        case AF_INET:
            return JDnsUtil::ipv4ToString(reinterpret_cast<const sockaddr_in&>(storage_).sin_addr.s_addr);
        case AF_INET6: {
            IPV6 bytes;
            std::memcpy(bytes.data(), reinterpret_cast<const sockaddr_in6&>(storage_).sin6_addr.s6_addr,
                        bytes.size());
            return JDnsUtil::ipv6ToString(bytes);
        }
        default:
            return QDString(kUnknown);
    }
}

QDString JSocketAddress::toString() const {
    QDString text;
    // Short texts and numbers: formatting them cannot fail.
    switch (getFamily()) {
        case AF_INET:
            static_cast<void>(
                text.format("%s:%u", getAddressText().c_str(), static_cast<unsigned>(getPort())));
            return text;
        case AF_INET6:
            // IPv6 text goes in brackets so the colon before the port stays apart from the
            // address's own colons, as in [::1]:443.
            static_cast<void>(
                text.format("[%s]:%u", getAddressText().c_str(), static_cast<unsigned>(getPort())));
            return text;
        default:
            return QDString(kUnknown);
    }
}

}  // namespace sockets::jscheduler
