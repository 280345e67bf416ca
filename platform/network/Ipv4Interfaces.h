// The IPv4 configuration of the machine's active network interfaces (up, not loopback), from getifaddrs:
// per interface its addresses and, position by position, their subnet masks, as dotted texts. Stateless;
// safe on any thread.
#pragma once

#include <ifaddrs.h>

#include <string>
#include <vector>

namespace platform::network {

struct Ipv4Interface {
    std::string name;                      // the kernel's interface name
    std::vector<std::string> addresses;    // dotted texts, in the order the kernel lists them
    std::vector<std::string> subnetMasks;  // the mask of each address; shorter when the kernel gave none
};

// The active interfaces with IPv4 addresses, in the order the kernel first lists them. 0, or the errno of
// getifaddrs (out then untouched).
int listIpv4Interfaces(std::vector<Ipv4Interface>& out);

// The same from a list as getifaddrs makes it; entries of other families, of interfaces that are down and
// of loopback interfaces are left out.
std::vector<Ipv4Interface> collectIpv4Interfaces(const ifaddrs* list);

}  // namespace platform::network
