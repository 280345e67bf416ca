/*
 * Tests the IPv4 collector on a hand-built getifaddrs-style list, and listIpv4Interfaces on the
 * real machine.
 */
#include "platform/network/Ipv4Interfaces.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>

#include <deque>

namespace platform::network {
namespace {

// Builds the linked list getifaddrs would give.
class FakeAddressList {
public:
    // Every address is parsed as IPv4 text whatever family is given, so an AF_INET6 entry here
    // only tests that the family filter drops it.
    void add(const char* name, unsigned flags, sa_family_t family, const char* address, const char* mask) {
        // Deque emplace_back keeps earlier elements in place, so pointers already stored in
        // entries stay valid.
        sockaddr_in& addr = addresses_.emplace_back();
        addr.sin_family = family;
        inet_pton(AF_INET, address, &addr.sin_addr);
        sockaddr_in* netmask = nullptr;
        if (mask != nullptr) {
            netmask = &addresses_.emplace_back();
            netmask->sin_family = AF_INET;
            inet_pton(AF_INET, mask, &netmask->sin_addr);
        }
        // A value-initialized entry has a null ifa_next, so the newest entry always ends the list.
        ifaddrs& entry = entries_.emplace_back();
        entry.ifa_name = const_cast<char*>(name);
        entry.ifa_flags = flags;
        entry.ifa_addr = reinterpret_cast<sockaddr*>(&addr);
        entry.ifa_netmask = reinterpret_cast<sockaddr*>(netmask);
        if (entries_.size() > 1) {
            entries_[entries_.size() - 2].ifa_next = &entry;
        }
    }
    const ifaddrs* head() const { return entries_.empty() ? nullptr : &entries_.front(); }

private:
    std::deque<sockaddr_in> addresses_;  // stable addresses for the entries' pointers
    std::deque<ifaddrs> entries_;
};

// lo is dropped as loopback, eth1 as down, and the AF_INET6 entry by family. eth0's two addresses
// are grouped although wlan0 sits between them, and eth0 comes first because it is seen first.
TEST(Ipv4Interfaces, GroupsActiveAddressesByInterface) {
    FakeAddressList list;
    list.add("lo", IFF_UP | IFF_LOOPBACK, AF_INET, "127.0.0.1", "255.0.0.0");
    list.add("eth0", IFF_UP, AF_INET, "192.168.1.20", "255.255.255.0");
    list.add("eth1", 0, AF_INET, "10.1.1.1", "255.0.0.0");
    list.add("eth0", IFF_UP, AF_INET6, "0.0.0.0", nullptr);
    list.add("wlan0", IFF_UP, AF_INET, "172.16.5.4", nullptr);
    list.add("eth0", IFF_UP, AF_INET, "10.0.0.7", "255.255.0.0");

    const std::vector<Ipv4Interface> interfaces = collectIpv4Interfaces(list.head());
    ASSERT_EQ(interfaces.size(), 2u);
    EXPECT_EQ(interfaces[0].name, "eth0");
    EXPECT_EQ(interfaces[0].addresses, (std::vector<std::string>{"192.168.1.20", "10.0.0.7"}));
    EXPECT_EQ(interfaces[0].subnetMasks, (std::vector<std::string>{"255.255.255.0", "255.255.0.0"}));
    EXPECT_EQ(interfaces[1].name, "wlan0");
    EXPECT_EQ(interfaces[1].addresses, (std::vector<std::string>{"172.16.5.4"}));
    EXPECT_TRUE(interfaces[1].subnetMasks.empty());
    // A null list gives no interfaces.
    EXPECT_TRUE(collectIpv4Interfaces(nullptr).empty());
}

// rfind with position 0 tests for a "127." prefix, which a loopback address would have.
TEST(Ipv4Interfaces, RealMachineLeavesLoopbackOut) {
    std::vector<Ipv4Interface> interfaces;
    ASSERT_EQ(listIpv4Interfaces(interfaces), 0);
    for (const Ipv4Interface& interface : interfaces) {
        for (const std::string& address : interface.addresses) {
            EXPECT_NE(address.rfind("127.", 0), 0u) << interface.name;
        }
    }
}

}  // namespace
}  // namespace platform::network
