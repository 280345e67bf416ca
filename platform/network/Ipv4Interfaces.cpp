/*
 * Gathers the IPv4 addresses of active interfaces. listIpv4Interfaces gets the kernel's linked
 * list from getifaddrs, passes it to collectIpv4Interfaces and frees it. The collector walks the
 * list once, drops unwanted entries, and groups the rest by interface name in first-seen order, so
 * tests can feed it a list of their own.
 */
#include "platform/network/Ipv4Interfaces.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace platform::network {

namespace {

// Reads sin_addr, so it is only called for AF_INET entries and their masks.
std::string dottedText(const sockaddr* address) {
    char text[INET_ADDRSTRLEN] = {};
    const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(address);
    ::inet_ntop(AF_INET, &ipv4->sin_addr, text, sizeof(text));
    return text;
}

}  // namespace

int listIpv4Interfaces(std::vector<Ipv4Interface>& out) {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        return errno;
    }
    // out is assigned only after getifaddrs succeeds. The list is freed afterwards because the
    // collector copies every string it keeps.
    out = collectIpv4Interfaces(list);
    ::freeifaddrs(list);
    return 0;
}

std::vector<Ipv4Interface> collectIpv4Interfaces(const ifaddrs* list) {
    std::vector<Ipv4Interface> interfaces;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // Drops entries with no address, other families, no name, interfaces that are down, and
        // loopback.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET ||
            entry->ifa_name == nullptr || (entry->ifa_flags & IFF_UP) == 0 ||
            (entry->ifa_flags & IFF_LOOPBACK) != 0) {
            continue;
        }
        Ipv4Interface* interface = nullptr;
        // A linear search by name. The pointer is used before the next push_back, so growth of the
        // vector cannot invalidate it.
        for (Ipv4Interface& known : interfaces) {
            if (known.name == entry->ifa_name) {
                interface = &known;
                break;
            }
        }
        if (interface == nullptr) {
            interfaces.push_back(Ipv4Interface{entry->ifa_name, {}, {}});
            interface = &interfaces.back();
        }
        interface->addresses.push_back(dottedText(entry->ifa_addr));
        // A null mask adds nothing, which is how subnetMasks ends up shorter than addresses.
        if (entry->ifa_netmask != nullptr) {
            interface->subnetMasks.push_back(dottedText(entry->ifa_netmask));
        }
    }
    return interfaces;
}

}  // namespace platform::network
