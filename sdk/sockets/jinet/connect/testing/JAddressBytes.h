// Test helper: IPv4 and IPv6 values from their texts, as the spec model holds them. For test
// programs only.
#pragma once

#include <cstdint>

#include "sockets/jscheduler/JDnsTypes.h"
#include "sockets/jscheduler/JDnsUtil.h"

namespace sockets::jinet::testing {

// The dotted text in network order; 0 for a text that is no IPv4 address.
inline jscheduler::IPV4 ipv4(const char* text) {
    jscheduler::IPV4 address = 0;
    static_cast<void>(jscheduler::JDnsUtil::parseIpv4Address(text, address));
    return address;
}

// The IPv6 text's 16 bytes; the any-address for a text that is no IPv6 address.
inline jscheduler::IPV6 ipv6(const char* text) {
    jscheduler::IPV6 address{};
    static_cast<void>(jscheduler::JDnsUtil::parseIpv6Address(text, address));
    return address;
}

}  // namespace sockets::jinet::testing
