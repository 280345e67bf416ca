// Addresses as the resolver hands them out: IPv4 and IPv6 addresses as their bytes in network
// order (as in sin_addr and sin6_addr), and ordered lists of them. Sixteen zero bytes stand for
// "no IPv6 address", 0 for "no IPv4 address".
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace sockets::jscheduler {

// An IPv4 address in network byte order.
using IPV4 = uint32_t;
// An IPv6 address in network byte order.
using IPV6 = std::array<uint8_t, 16>;

using TIpv4List = std::vector<IPV4>;
using TIpv6List = std::vector<IPV6>;

}  // namespace sockets::jscheduler
